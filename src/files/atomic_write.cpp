#include "files/atomic_write.h"

#include <map>
#include <mutex>

#include "files/path_text.h"

namespace varnel {
namespace {

// Writes of one path share its temporary sibling, so overlapping writes (fs_write on
// the pool, fs_write_text on the main thread) would truncate and rename each other's
// file: they take turns. Writes of different paths still run side by side.
class PathTurn {
 public:
  explicit PathTurn(const std::string& path) : path_(path) {
    {
      std::lock_guard guard(table_lock());
      entry_ = &table()[path_];
      ++entry_->users;
    }
    entry_->turn.lock();
  }
  ~PathTurn() {
    entry_->turn.unlock();
    std::lock_guard guard(table_lock());
    if (--entry_->users == 0) table().erase(path_);
  }
  PathTurn(const PathTurn&) = delete;
  PathTurn& operator=(const PathTurn&) = delete;

 private:
  struct Entry {
    std::mutex turn;
    int users = 0;
  };
  static std::mutex& table_lock() {
    static std::mutex lock;
    return lock;
  }
  static std::map<std::string, Entry>& table() {
    static std::map<std::string, Entry> entries;
    return entries;
  }

  std::string path_;
  Entry* entry_ = nullptr;
};

}  // namespace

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
  PathTurn turn(temp);
  // Stored data is the owner's alone; a user's file that is replaced keeps its permissions.
  unsigned mode = 0666;
  bool exact_mode = false;
  if (access == FileAccess::Private) {
    mode = 0600, exact_mode = true;
  } else if (auto existing = stat_path(path); existing && !existing->is_dir) {
    mode = existing->permissions, exact_mode = true;
  }
  auto written = write_and_flush(temp, bytes, mode, exact_mode);
  if (!written) return written;
  return replace_file(temp, path);
}

}  // namespace varnel
