// Writing a file so that it is either wholly the old or wholly the new content:
// a sibling with a temporary name is written, flushed, then renamed over the target.
#pragma once

#include <string>

#include "lib/invoke.h"
#include "platform/file_system.h"

namespace varnel {

enum class FileAccess {
  Shared,   // the user's own files: the usual permissions, or those of the file replaced
  Private,  // stored data (settings with keys and tokens): the owner alone
};

// The sibling's name: "settings.json" → "settings.json.tmp", "img_0a1b" → "img_0a1b..tmp".
std::string atomic_temp_path(const std::string& target);

// Creates missing parent folders first. A failure after the sibling exists leaves it
// behind (the next write of the same target reuses it); the target stays untouched.
FsStatus write_file_atomic(const std::string& path, const Bytes& bytes, FileAccess access = FileAccess::Shared);

}  // namespace varnel
