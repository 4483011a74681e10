#include "services/autostart_entry.h"

namespace varnel {
namespace {

// Characters that oblige an Exec argument to be quoted.
constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";

// A string value of a desktop file cannot hold a raw line break or backslash.
std::string escape_string_value(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

std::string desktop_exec_argument(std::string_view argument) {
  std::string word;
  bool quote = argument.empty() || argument.find_first_of(kReserved) != std::string_view::npos;
  if (quote) word += '"';
  for (char c : argument) {
    if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) word += '\\';
    if (c == '%') word += '%';  // field codes start with "%"
    word += c;
  }
  if (quote) word += '"';
  // The string-value escapes are read before the quoting rules.
  return escape_string_value(word);
}

std::string autostart_entry_text(const std::string& program, const std::vector<std::string>& arguments) {
  std::string exec = desktop_exec_argument(program);
  for (const auto& argument : arguments) exec += " " + desktop_exec_argument(argument);
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Version=1.0\n"
         "Name=Varnel\n"
         "Comment=Starts Varnel in the notification area when you log in\n"
         "Exec=" + exec + "\n"
         "Terminal=false\n"
         "X-GNOME-Autostart-enabled=true\n";
}

}  // namespace varnel
