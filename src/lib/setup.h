// The setup step, window events, the second-launch hand-over and the tick thread.
#pragma once

#include <string>
#include <vector>

#include "lib/app_handle.h"
#include "lib/invoke.h"

namespace varnel {

// Project and template files named in an argument list: the first argument (the
// program) and every "-" option are skipped; .varnel and .vntpl in any letter case.
std::vector<std::string> launch_files_from_args(const std::vector<std::string>& args);

// Run once after the window "main" exists: starts the tick, hides the window for
// "--background" and queues the files named on the command line.
Result<bool> setup_app(AppHandle& app, const std::vector<std::string>& args);

// A second launch of the program: bring the window forward and hand over its files.
void on_second_instance(AppHandle& app, const std::vector<std::string>& args, const std::string& cwd);

// A close request of the window "main". True when it was turned into hiding the
// window (close-to-tray), so the shell must not close it.
bool on_close_requested(AppHandle& app);

// Starts "varnel-tick": emits varnel://tick with 1, 2, 3… once a second until an emit fails.
void start_tick_thread(AppHandle& app);

}  // namespace varnel
