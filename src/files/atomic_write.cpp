#include "files/atomic_write.h"

#include "files/path_text.h"

namespace varnel {

std::string atomic_temp_path(const std::string& target) {
  // A name with an extension gets ".tmp"; one without gets "." and ".tmp".
  return target + (name_extension(file_name_part(target)) ? ".tmp" : "..tmp");
}

FsStatus write_file_atomic(const std::string& path, const Bytes& bytes, FileAccess access) {
  std::string parent = parent_part(path);
  if (!parent.empty()) {
    auto made = create_dirs(parent, access == FileAccess::Private ? 0700 : 0777);
    if (!made) return made;
  }
  std::string temp = atomic_temp_path(path);
  bool private_file = access == FileAccess::Private;
  auto written = write_and_flush(temp, bytes, private_file ? 0600 : 0666, private_file);
  if (!written) return written;
  return replace_file(temp, path);
}

}  // namespace varnel
