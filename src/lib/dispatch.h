// The command handler: selects a command by name, reads its arguments, runs it on
// the main thread or off it, and answers exactly once.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "lib/app_handle.h"
#include "lib/invoke.h"

namespace varnel {

enum class Runs {
  MainThread,  // runs to completion inside the dispatcher call
  Background,  // handed to the blocking pool; answers later
};

struct CommandEntry {
  std::string name;
  Runs runs;
  std::function<Answer(AppHandle&, const Invoke&)> handler;
};

// Every command of the program, in table order.
const std::vector<CommandEntry>& command_table();

// False when the name matches no command (the invoke is left untouched and the shell
// rejects it); otherwise the invoke is answered exactly once and true is returned.
bool invoke_dispatch(AppHandle& app, Invoke& invoke);

// Commands that only a test build of the program adds (never the program users run).
void install_extra_commands(std::vector<CommandEntry> commands);

}  // namespace varnel
