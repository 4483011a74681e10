// The start-at-login entry: an XDG autostart desktop file that starts the program.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace varnel {

// The file's name inside the autostart folder.
constexpr const char* kAutostartFileName = "varnel.desktop";

// One argument written for an Exec line: quoted when it holds reserved characters,
// escaped so a desktop-entry reader gives back exactly `argument`.
std::string desktop_exec_argument(std::string_view argument);

// The whole desktop file that starts `program` with `arguments` at login.
std::string autostart_entry_text(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace varnel
