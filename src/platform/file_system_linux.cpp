/*
 * Implements the file operations on Linux with POSIX calls, turning each failing call's errno into
 * an FsError through os_error. Descriptors are held by Fd so every early return closes them;
 * writes go through write_all, and copies through copy_bytes, which tries sendfile before a read
 * and write loop. Durable writes flush the file with fsync, and replace_file flushes the folder
 * after a rename. Paths are used as given, relative ones against the working folder.
 */
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "platform/file_system.h"

namespace varnel {

bool FsError::not_found() const { return code == ENOENT; }

std::string os_error_text(int code) {
  // The GNU strerror_r may return a static string and leave the buffer unused, so only the
  // returned pointer is read.
  char buffer[256] = {};
  // The GNU strerror_r answers a pointer that may or may not be the buffer.
  const char* message = strerror_r(code, buffer, sizeof buffer);
  return std::string(message) + " (os error " + std::to_string(code) + ")";
}

FsError os_error(int code) { return FsError{code, os_error_text(code)}; }

namespace {

// Must run right after the failing call, before anything else can change errno.
FsError last_error() { return os_error(errno); }

// Closes the descriptor when it goes out of scope.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes now so that a failed close can be reported.
  int close() {
    // The descriptor is dropped before closing so the destructor never closes it a second time,
    // even when close fails.
    int fd = fd_;
    fd_ = -1;
    return ::close(fd);
  }

 private:
  int fd_;
};

FileInfo info_from(const struct stat& st) {
  FileInfo info;
  info.is_dir = S_ISDIR(st.st_mode);
  info.size = static_cast<std::uint64_t>(st.st_size);
  // Seconds and nanoseconds combine into milliseconds, the fraction rounded down: 5 s and
  // 999999999 ns give 5999.
  info.modified_ms = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
  // Keeps the setuid, setgid, sticky and nine rwx bits and drops the file type.
  info.permissions = st.st_mode & 07777;
  return info;
}

// Text before the last slash: "a/b" gives "a", "/a" gives "/", a bare name gives "."; "a/b/" gives
// "a/b".
std::string parent_of(const std::string& path) {
  auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

FsStatus write_all(int fd, const std::uint8_t* data, std::size_t size) {
  // Short writes continue where they stopped; EINTR retries the same write.
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    // A write of zero would loop forever, so it fails with code 0.
    if (n == 0) return FsError{0, "failed to write whole buffer"};
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return {};
}

FsStatus copy_bytes(int from, int to) {
  // sendfile moves the bytes inside the kernel; a file system without it gets a plain loop.
  while (true) {
    // Up to 1 GiB per call from the source's current offset; zero means the source's end.
    ssize_t n = ::sendfile(to, from, nullptr, 1 << 30);
    if (n > 0) continue;
    if (n == 0) return {};
    if (errno == EINTR) continue;
    // EINVAL or ENOSYS means sendfile cannot serve these files; the loop below goes on from the
    // current offset.
    if (errno == EINVAL || errno == ENOSYS) break;
    return last_error();
  }
  std::vector<std::uint8_t> buffer(1 << 16);
  while (true) {
    ssize_t n = ::read(from, buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    if (n == 0) return {};
    auto written = write_all(to, buffer.data(), static_cast<std::size_t>(n));
    if (!written) return written;
  }
}

}  // namespace

FsResult<FileInfo> stat_path(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return last_error();
  return info_from(st);
}

FsResult<FileInfo> link_info(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return last_error();
  return info_from(st);
}

bool name_taken(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

FsResult<Bytes> read_file(const std::string& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return last_error();
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return last_error();
  // The size is a hint (one byte more, so the end is seen without growing): a file
  // that grows or shrinks meanwhile is read to its end.
  Bytes bytes(S_ISREG(st.st_mode) ? static_cast<std::size_t>(st.st_size) + 1 : 65536);
  std::size_t length = 0;
  while (true) {
    // A full buffer doubles before the next read; e.g. a 10-byte file in 11 bytes ends on the next
    // read returning zero, without growing.
    if (length == bytes.size()) bytes.resize(bytes.size() * 2);
    ssize_t n = ::read(fd.get(), bytes.data() + length, bytes.size() - length);
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    if (n == 0) break;
    length += static_cast<std::size_t>(n);
  }
  bytes.resize(length);
  return bytes;
}

FsStatus create_dirs(const std::string& path, unsigned mode) {
  // An empty path reports ENOENT.
  if (path.empty()) return os_error(ENOENT);
  struct stat st {};
  // stat follows links, so a link to a folder counts as existing; an existing non-folder is
  // EEXIST.
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return {};
    return os_error(EEXIST);
  }
  std::string parent = parent_of(path);
  // The recursion never creates the working folder or the root; e.g. "a/b/c" makes "a", then
  // "a/b", then "a/b/c".
  if (parent != path && parent != "." && parent != "/") {
    auto made = create_dirs(parent, mode);
    if (!made) return made;
  }
  if (::mkdir(path.c_str(), mode) != 0) {
    int error = errno;
    // Somebody else may have made it in the meantime.
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return {};
    return os_error(error);
  }
  return {};
}

FsStatus write_and_flush(const std::string& path, const Bytes& bytes, unsigned mode, bool exact_mode) {
  // O_NOFOLLOW refuses a link as the last name part with ELOOP; mode only applies when the file is
  // new.
  Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, mode));
  if (!fd.valid()) return last_error();
  // fchmod ignores the umask and also changes a file that already existed.
  if (exact_mode && ::fchmod(fd.get(), mode) != 0) return last_error();
  auto written = write_all(fd.get(), bytes.data(), bytes.size());
  if (!written) return written;
  // The data reach the disk before close; a failing close is reported too, since it can carry a
  // late write error.
  if (::fsync(fd.get()) != 0) return last_error();
  if (fd.close() != 0) return last_error();
  return {};
}

FsStatus replace_file(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return last_error();
  // Flushing the folder makes the new name survive a power cut; some file systems
  // cannot flush a folder, which is no failure of the write.
  Fd dir(::open(parent_of(to).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.valid()) ::fsync(dir.get());
  return {};
}

FsStatus rename_no_replace(const std::string& from, const std::string& to) {
  // RENAME_NOREPLACE checks and renames in one step.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  if (errno != EINVAL && errno != ENOSYS) return last_error();
  // A file system without the flag: check, then rename.
  if (name_taken(to)) return os_error(EEXIST);
  if (::rename(from.c_str(), to.c_str()) != 0) return last_error();
  return {};
}

FsStatus copy_file(const std::string& from, const std::string& to, CopyTarget target) {
  Fd source(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  if (!source.valid()) return last_error();
  struct stat st {};
  if (::fstat(source.get(), &st) != 0) return last_error();
  if (S_ISDIR(st.st_mode)) return os_error(EISDIR);

  struct stat existing {};
  // Same device and inode means the destination is the source itself, under another name or
  // through a link.
  if (target == CopyTarget::Replace && ::stat(to.c_str(), &existing) == 0 && existing.st_dev == st.st_dev &&
      existing.st_ino == st.st_ino) {
    return {};  // truncating the destination would empty the source
  }
  // CreateNew fails with EEXIST when the name exists; Replace truncates the existing file.
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (target == CopyTarget::CreateNew ? O_EXCL : O_TRUNC);
  // A new file gets the source's bits less the umask; the fchmod below sets them exactly.
  Fd dest(::open(to.c_str(), flags, st.st_mode & 07777));
  if (!dest.valid()) return last_error();
  // Unlinks the destination on any failure after opening; with Replace this also removes the file
  // that was there.
  auto fail = [&](FsError error) -> FsStatus {
    ::unlink(to.c_str());
    return error;
  };
  auto copied = copy_bytes(source.get(), dest.get());
  if (!copied) return fail(copied.error());
  if (::fchmod(dest.get(), st.st_mode & 07777) != 0) return fail(last_error());
  if (dest.close() != 0) return fail(last_error());
  return {};
}

FsResult<std::vector<std::string>> list_names(const std::string& path) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(path.c_str()), ::closedir);
  if (!dir) return last_error();
  std::vector<std::string> names;
  while (true) {
    // readdir returns null both at the end and on an error; clearing errno first tells the two
    // apart.
    errno = 0;
    struct dirent* entry = ::readdir(dir.get());
    if (!entry) {
      if (errno != 0) return last_error();
      break;
    }
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    names.push_back(std::move(name));
  }
  return names;
}

FsResult<std::string> canonical_path(const std::string& path) {
  // realpath allocates the result, released with free; every part of the path must exist.
  std::unique_ptr<char, void (*)(void*)> resolved(::realpath(path.c_str(), nullptr), std::free);
  if (!resolved) return last_error();
  return std::string(resolved.get());
}

FsStatus remove_file(const std::string& path) {
  if (::unlink(path.c_str()) != 0) return last_error();
  return {};
}

FsStatus remove_tree(const std::string& path) {
  std::error_code error;
  // The error_code form does not throw; a missing path is no error and removes nothing.
  std::filesystem::remove_all(path, error);
  if (error) return os_error(error.value());
  return {};
}

}  // namespace varnel
