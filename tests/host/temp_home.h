// A fresh folder per test that stands in for the user's home: HOME and the XDG
// folders point into it while the test runs, and it is removed afterwards.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

namespace varnel::testing {

class TempHome {
 public:
  TempHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "varnel-test-XXXXXX").string();
    root_ = mkdtemp(pattern.data());
    set("HOME", root_ + "/home");
    set("XDG_DATA_HOME", root_ + "/home/.local/share");
    set("XDG_CONFIG_HOME", root_ + "/home/.config");
    set("XDG_RUNTIME_DIR", root_ + "/run");
    std::filesystem::create_directories(root_ + "/home");
    std::filesystem::create_directories(root_ + "/run");
  }
  ~TempHome() {
    for (const auto& [name, value] : saved_) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  // Sets an environment variable for the life of this object (nullptr unsets it).
  void set(const std::string& name, const std::optional<std::string>& value) {
    if (!saved_.count(name)) {
      const char* old = getenv(name.c_str());
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value)
      setenv(name.c_str(), value->c_str(), 1);
    else
      unsetenv(name.c_str());
  }

  std::string path(const std::string& relative) const { return root_ + "/" + relative; }
  std::string data_dir() const { return root_ + "/home/.local/share/app.varnel.desktop"; }
  std::string temp_dir() const { return root_ + "/run/Varnel"; }

 private:
  std::string root_;
  std::map<std::string, std::optional<std::string>> saved_;
};

inline void write_text(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

inline std::string read_text(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream out;
  out << file.rdbuf();
  return out.str();
}

inline unsigned mode_of(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

}  // namespace varnel::testing
