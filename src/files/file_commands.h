// File commands and application paths.
#pragma once

#include <string>

#include "lib/invoke.h"

namespace varnel {

Answer fs_read(const std::string& path);
Answer fs_write(const std::string& path, const Bytes& bytes);
Answer fs_write_text(const std::string& path, const std::string& text);
Answer fs_copy(const std::string& from, const std::string& to, bool unique);
Answer fs_move_into(const std::string& from, const std::string& to_dir);
Answer fs_list(const std::string& path);
Answer fs_mkdir(const std::string& path);
Answer fs_exists(const std::string& path);
Answer fs_remove_own(const std::string& path);
Answer app_paths();

// The path when nothing has that name yet, else the first free "name (n).ext" beside it.
Result<std::string> unique_destination(const std::string& path);

}  // namespace varnel
