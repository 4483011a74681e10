// The program's own folders and the user's known folders, as the platform names them.
#pragma once

#include <optional>
#include <string>

#include "lib/invoke.h"

namespace varnel {

// The per-user folder of the program's data, without creating it; absent when the
// user's data folder cannot be told.
std::optional<std::string> app_data_dir_path();

// As app_data_dir_path, created (only the owner may enter it) when missing.
Result<std::string> app_data_dir();

// The program's own temporary folder, private to the user. Creating it may fail
// (the path is answered all the same); a folder of that name that belongs to
// somebody else, or is no folder, is refused.
Result<std::string> own_temp_dir();

struct KnownFolders {
  std::optional<std::string> documents;
  std::optional<std::string> downloads;
  std::optional<std::string> pictures;
  std::optional<std::string> home;
};

// Each folder is absent when the system does not name it.
KnownFolders known_folders();

}  // namespace varnel
