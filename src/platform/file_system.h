// File operations over the operating system. Failures carry the system's own
// text ("No such file or directory (os error 2)") and its error number.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "lib/invoke.h"

namespace varnel {

struct FsError {
  int code = 0;      // the system's error number; 0 for a failure of our own
  std::string text;  // what the user reads
  bool not_found() const;
};

// The system's message for an error number, followed by " (os error N)".
std::string os_error_text(int code);
FsError os_error(int code);

// A value or an FsError.
template <typename T = std::monostate>
class FsResult {
 public:
  FsResult() requires std::is_same_v<T, std::monostate> : value_(T{}) {}
  FsResult(T value) : value_(std::move(value)) {}        // NOLINT: implicit on purpose
  FsResult(FsError error) : value_(std::move(error)) {}  // NOLINT: implicit on purpose

  bool ok() const { return std::holds_alternative<T>(value_); }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<T>(value_); }
  T& operator*() { return value(); }
  T* operator->() { return &value(); }
  const FsError& error() const { return std::get<FsError>(value_); }

 private:
  std::variant<T, FsError> value_;
};
using FsStatus = FsResult<>;

struct FileInfo {
  bool is_dir = false;
  std::uint64_t size = 0;
  std::int64_t modified_ms = 0;  // milliseconds since 1970, negative before it
  unsigned permissions = 0;      // the mode's permission bits (07777)
};

// Metadata following links (stat_path) or of the entry itself (link_info).
FsResult<FileInfo> stat_path(const std::string& path);
FsResult<FileInfo> link_info(const std::string& path);

// True when anything, a dangling link included, has this name.
bool name_taken(const std::string& path);

FsResult<Bytes> read_file(const std::string& path);

// Creates the folder and every missing ancestor; an existing folder is no error.
// `mode` applies to the folders created here.
FsStatus create_dirs(const std::string& path, unsigned mode = 0777);

// Creates or truncates the file (never through a link), writes every byte and
// flushes it to the disk. A new file gets `mode` less the umask; with `exact_mode`
// the file gets exactly `mode`, also when it existed.
FsStatus write_and_flush(const std::string& path, const Bytes& bytes, unsigned mode, bool exact_mode);

// Renames `from` over `to` (replacing it) and makes the rename durable.
FsStatus replace_file(const std::string& from, const std::string& to);

// Renames `from` to `to`, failing rather than replacing an existing `to`.
FsStatus rename_no_replace(const std::string& from, const std::string& to);

enum class CopyTarget { Replace, CreateNew };
// Copies a file's bytes and permission bits. A failed copy removes what it wrote.
// Copying a file onto itself leaves it as it is.
FsStatus copy_file(const std::string& from, const std::string& to, CopyTarget target);

// The names of a folder's entries ("." and ".." left out), in the listing's order.
FsResult<std::vector<std::string>> list_names(const std::string& path);

// Absolute, links resolved.
FsResult<std::string> canonical_path(const std::string& path);

FsStatus remove_file(const std::string& path);
// A folder with everything in it; links inside are removed, not followed.
FsStatus remove_tree(const std::string& path);

}  // namespace varnel
