// Linux: the XDG base and user folders, and a temporary folder per user.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "lib/version.h"
#include "platform/file_system.h"
#include "platform/paths.h"

namespace varnel {
namespace {

constexpr unsigned kPrivateFolder = 0700;

// An environment variable that holds an absolute path (XDG ignores relative ones).
std::optional<std::string> absolute_env(const char* name) {
  const char* value = std::getenv(name);
  if (!value || value[0] != '/') return std::nullopt;
  return std::string(value);
}

std::optional<std::string> home_folder() {
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') return std::string(home);
  struct passwd entry {};
  struct passwd* found = nullptr;
  char buffer[4096];
  if (getpwuid_r(geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir &&
      found->pw_dir[0] == '/') {
    return std::string(found->pw_dir);
  }
  return std::nullopt;
}

std::string join(const std::string& folder, const std::string& name) {
  return (std::filesystem::path(folder) / name).string();
}

enum class Folder {
  Data,  // in the user's home: must exist; a link to a folder elsewhere is fine
  Temp,  // possibly in a shared place: creating may fail, a link is refused
};

// Makes a folder of ours private; an existing folder of somebody else is refused.
Result<std::string> private_folder(const std::string& path, Folder kind) {
  if (kind == Folder::Data) {
    auto made = create_dirs(path, kPrivateFolder);
    if (!made) return Result<std::string>::failure(made.error().text);
  } else {
    ::mkdir(path.c_str(), kPrivateFolder);
  }
  struct stat st {};
  int found = kind == Folder::Data ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
  if (found != 0) return path;  // could not be made: answered all the same
  if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid()) {
    return Result<std::string>::failure("Refusing to use " + path +
                                        " as Varnel's folder: it is not a folder of the current user");
  }
  if ((st.st_mode & 077) != 0) ::chmod(path.c_str(), kPrivateFolder);
  return path;
}

// One entry of user-dirs.dirs: XDG_<NAME>_DIR="$HOME/Folder" or an absolute path.
std::optional<std::string> user_dir(const std::string& key, const std::optional<std::string>& home) {
  std::string config;
  if (auto xdg = absolute_env("XDG_CONFIG_HOME")) {
    config = *xdg;
  } else if (home) {
    config = join(*home, ".config");
  } else {
    return std::nullopt;
  }
  std::ifstream file(join(config, "user-dirs.dirs"));
  std::optional<std::string> found;
  std::string line;
  const std::string prefix = "XDG_" + key + "_DIR=";
  while (std::getline(file, line)) {
    auto start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, prefix.size(), prefix) != 0) continue;
    std::string value = line.substr(start + prefix.size());
    if (value.size() < 2 || value.front() != '"') continue;
    auto close = value.find('"', 1);
    if (close == std::string::npos) continue;
    value = value.substr(1, close - 1);
    if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/')) {
      if (!home) continue;
      value = *home + value.substr(5);
    } else if (value.empty() || value[0] != '/') {
      continue;
    }
    found = value;  // the last entry wins, as in a shell
  }
  return found;
}

}  // namespace

std::optional<std::string> app_data_dir_path() {
  std::string base;
  if (auto xdg = absolute_env("XDG_DATA_HOME")) {
    base = *xdg;
  } else if (auto home = home_folder()) {
    base = join(*home, ".local/share");
  } else {
    return std::nullopt;
  }
  return join(base, kIdentifier);
}

Result<std::string> app_data_dir() {
  auto path = app_data_dir_path();
  if (!path)
    return Result<std::string>::failure("The user's data folder is unknown: neither XDG_DATA_HOME nor HOME is set");
  return private_folder(*path, Folder::Data);
}

Result<std::string> own_temp_dir() {
  // A per-user folder: the shared system temporary folder would let another user
  // guess the name and create it first.
  if (auto runtime = absolute_env("XDG_RUNTIME_DIR")) return private_folder(join(*runtime, kProductName), Folder::Temp);
  std::error_code error;
  std::string system_temp = std::filesystem::temp_directory_path(error).string();
  if (error || system_temp.empty()) system_temp = "/tmp";
  return private_folder(join(system_temp, std::string(kProductName) + "-" + std::to_string(geteuid())), Folder::Temp);
}

KnownFolders known_folders() {
  KnownFolders folders;
  folders.home = home_folder();
  folders.documents = user_dir("DOCUMENTS", folders.home);
  folders.downloads = user_dir("DOWNLOAD", folders.home);
  folders.pictures = user_dir("PICTURES", folders.home);
  return folders;
}

}  // namespace varnel
