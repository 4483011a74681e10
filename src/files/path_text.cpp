/*
 * Splits and joins paths as plain text on "/" without touching the file system. The file and store
 * commands build names with these helpers.
 */
#include "files/path_text.h"

namespace varnel {

std::optional<std::string> file_name_of(const std::string& path) {
  std::string rest = path;
  while (true) {
    while (rest.size() > 1 && rest.back() == '/') rest.pop_back();
    std::string last = file_name_part(rest);
    if (last == "." && rest.size() > 1) {
      rest.pop_back();  // "a/." names "a"
      continue;
    }
    if (last.empty() || last == "." || last == "..") return std::nullopt;
    return last;
  }
}

std::string file_name_part(const std::string& path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string parent_part(const std::string& path) {
  auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return "";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::optional<std::string> name_extension(const std::string& name) {
  auto dot = name.find_last_of('.');
  // dot == 0 covers hidden names like ".profile". ".." needs its own test because its last dot is
  // at 1.
  if (dot == std::string::npos || dot == 0 || name == "..") return std::nullopt;
  return name.substr(dot + 1);
}

std::string name_stem(const std::string& name) {
  if (!name_extension(name)) return name;
  return name.substr(0, name.find_last_of('.'));
}

std::string join_path(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

}  // namespace varnel
