/*
 * Carries out the page's file commands on the platform file layer and turns each outcome into an
 * Answer: a platform error becomes a rejection with its text, and success becomes null, a value or
 * raw bytes. Writes go through write_file_atomic. Copies and moves that must not overwrite take a
 * free name from unique_destination. Deletion is limited to paths whose canonical form lies under
 * the application-data or own temp folder. Paths sent back pass through sanitize_utf8.
 */
#include "files/file_commands.h"

#include <unicode/ustring.h>

#include <algorithm>

#include "files/atomic_write.h"
#include "files/path_text.h"
#include "platform/file_system.h"
#include "platform/paths.h"

namespace varnel {
namespace {

constexpr std::uint64_t kMaxReadBytes = 1ull << 30;  // 1 GiB; exactly 1 GiB is allowed
// Bounds the search in unique_destination: once "name (1)" through "name (9999)" are all taken, it
// fails instead of looping on.
constexpr int kMaxNumberedNames = 9999;

Answer reject(const FsError& error) { return Answer::reject(error.text); }

// Full Unicode lower-casing of valid UTF-8 (the root locale, so "I" is always "i").
std::string unicode_lower(const std::string& text) {
  // The first call has a null buffer and only measures. ICU reports the UTF-16 length with an
  // overflow status, so status must be reset before the real conversion.
  UErrorCode status = U_ZERO_ERROR;
  int32_t wide_length = 0;
  u_strFromUTF8(nullptr, 0, &wide_length, text.data(), static_cast<int32_t>(text.size()), &status);
  std::u16string wide(static_cast<std::size_t>(wide_length), u'\0');
  status = U_ZERO_ERROR;
  u_strFromUTF8(wide.data(), wide_length, nullptr, text.data(), static_cast<int32_t>(text.size()), &status);
  // Invalid UTF-8 makes the conversion fail, and the text comes back unchanged, so it still sorts
  // by its raw bytes.
  if (U_FAILURE(status)) return text;

  // Lower-casing can lengthen text, so the buffer gets 16 units of headroom. A longer result is
  // caught by the overflow retry below, which resizes to the exact length ICU reports.
  std::u16string lower(wide.size() + 16, u'\0');
  status = U_ZERO_ERROR;
  int32_t lower_length =
      u_strToLower(lower.data(), static_cast<int32_t>(lower.size()), wide.data(), wide_length, "", &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    lower.assign(static_cast<std::size_t>(lower_length), u'\0');
    status = U_ZERO_ERROR;
    u_strToLower(lower.data(), lower_length, wide.data(), wide_length, "", &status);
  }
  if (U_FAILURE(status)) return text;
  // Trims the unused headroom so only the lower-cased units remain.
  lower.resize(static_cast<std::size_t>(lower_length));

  int32_t out_length = 0;
  status = U_ZERO_ERROR;
  u_strToUTF8(nullptr, 0, &out_length, lower.data(), lower_length, &status);
  std::string out(static_cast<std::size_t>(out_length), '\0');
  status = U_ZERO_ERROR;
  u_strToUTF8(out.data(), out_length, nullptr, lower.data(), lower_length, &status);
  return U_FAILURE(status) ? text : out;
}

// Pairs an entry with its sort key, so each name is lower-cased once rather than in every
// comparison.
struct ListedEntry {
  std::string sort_key;
  Json entry;
};

}  // namespace

// For example, if "photo.png" is taken, this tries "photo (1).png", then "photo (2).png", and so
// on. A name without an extension, such as "notes", gives "notes (1)".
Result<std::string> unique_destination(const std::string& path) {
  if (!name_taken(path)) return path;
  std::string folder = parent_part(path);
  std::string name = file_name_part(path);
  auto extension = name_extension(name);
  std::string stem = name_stem(name);
  // name_extension gives "" for "a.", so the suffix is "." and the candidate becomes "a (1).".
  std::string suffix = extension ? "." + *extension : "";
  for (int n = 1; n <= kMaxNumberedNames; ++n) {
    std::string candidate = join_path(folder, stem + " (" + std::to_string(n) + ")" + suffix);
    if (!name_taken(candidate)) return candidate;
  }
  return Result<std::string>::failure("Every numbered name for " + sanitize_utf8(path) + " is taken");
}

Answer fs_read(const std::string& path) {
  auto info = stat_path(path);
  if (!info) return reject(info.error());
  if (info->size > kMaxReadBytes) return Answer::reject("File is too large");
  auto bytes = read_file(path);
  if (!bytes) return reject(bytes.error());
  return Answer::raw(std::move(*bytes));
}

// FileAccess::Shared is the default here, so a replaced file keeps its permissions and a new file
// gets mode 0666.
Answer fs_write(const std::string& path, const Bytes& bytes) {
  auto written = write_file_atomic(path, bytes);
  if (!written) return reject(written.error());
  return Answer::null();
}

Answer fs_write_text(const std::string& path, const std::string& text) {
  return fs_write(path, Bytes(text.begin(), text.end()));
}

// With unique set, the copy goes to a free numbered name and is created new. Without it, an
// existing destination is replaced. Either way the path used is returned.
Answer fs_copy(const std::string& from, const std::string& to, bool unique) {
  std::string destination = to;
  if (unique) {
    auto free_name = unique_destination(to);
    if (!free_name) return Answer::reject(free_name.error());
    destination = *free_name;
  }
  if (std::string parent = parent_part(destination); !parent.empty()) {
    auto made = create_dirs(parent);
    if (!made) return reject(made.error());
  }
  auto copied = copy_file(from, destination, unique ? CopyTarget::CreateNew : CopyTarget::Replace);
  if (!copied) return reject(copied.error());
  return Answer::value(sanitize_utf8(destination));
}

Answer fs_move_into(const std::string& from, const std::string& to_dir) {
  // file_name_of skips trailing "/" and ".", so "/a/b/" moves "b". A root or ".." has no name and
  // is refused.
  auto name = file_name_of(from);
  if (!name) return Answer::reject("Invalid source path");
  auto made = create_dirs(to_dir);
  if (!made) return reject(made.error());
  auto free_name = unique_destination(join_path(to_dir, *name));
  if (!free_name) return Answer::reject(free_name.error());
  const std::string& destination = *free_name;

  if (!rename_no_replace(from, destination)) {
    // Another file system (or anything else a rename cannot do): copy, then delete.
    auto copied = copy_file(from, destination, CopyTarget::CreateNew);
    if (!copied) return reject(copied.error());
    // The source is deleted only after the copy succeeds. If the deletion fails, the copy stays at
    // the destination and the command still rejects.
    auto removed = remove_file(from);
    if (!removed) return reject(removed.error());
  }
  return Answer::value(sanitize_utf8(destination));
}

Answer fs_list(const std::string& path) {
  auto names = list_names(path);
  if (!names) return reject(names.error());
  std::vector<ListedEntry> listed;
  listed.reserve(names->size());
  for (const auto& raw_name : *names) {
    std::string full_path = join_path(path, raw_name);
    auto info = link_info(full_path);
    if (!info) continue;  // vanished or unreadable: left out
    std::string name = sanitize_utf8(raw_name);
    Json entry = Json::object();
    entry["name"] = name;
    entry["path"] = sanitize_utf8(full_path);
    entry["size"] = info->is_dir ? 0 : info->size;
    entry["isDir"] = info->is_dir;
    // Modification times before the epoch are clamped to 0.
    entry["modified"] = static_cast<double>(std::max<std::int64_t>(0, info->modified_ms));
    listed.push_back({unicode_lower(name), std::move(entry)});
  }
  // Keys compare bytewise, so the order follows code points, not locale collation. A stable sort
  // keeps directory order for names that lower-case alike, such as "A.txt" and "a.txt".
  std::stable_sort(listed.begin(), listed.end(),
                   [](const ListedEntry& a, const ListedEntry& b) { return a.sort_key < b.sort_key; });
  Json list = Json::array();
  for (auto& item : listed) list.push_back(std::move(item.entry));
  return Answer::value(std::move(list));
}

Answer fs_mkdir(const std::string& path) {
  auto made = create_dirs(path);
  if (!made) return reject(made.error());
  return Answer::null();
}

// Any failure of stat_path, not only absence, reads as false.
Answer fs_exists(const std::string& path) { return Answer::value(static_cast<bool>(stat_path(path))); }

Answer fs_remove_own(const std::string& path) {
  // The target and each root are canonicalised alike, so the prefix test compares like with like.
  auto target = canonical_path(path);
  if (!target) return reject(target.error());

  std::vector<std::string> roots;
  if (auto data = app_data_dir_path()) roots.push_back(*data);
  if (auto temp = own_temp_dir()) roots.push_back(*temp);
  for (const auto& root : roots) {
    auto canonical_root = canonical_path(root);
    if (!canonical_root) continue;
    const std::string& base = *canonical_root;
    // With the root "/d/app", "/d/app/x" is inside but "/d/apple" is not. A root ending in "/"
    // needs no separator check.
    bool inside = *target == base || (target->size() > base.size() && target->compare(0, base.size(), base) == 0 &&
                                      (base.back() == '/' || (*target)[base.size()] == '/'));
    if (!inside) continue;
    auto info = stat_path(*target);
    // When stat fails, this falls to remove_file, whose error is then reported.
    auto removed = info && info->is_dir ? remove_tree(*target) : remove_file(*target);
    if (!removed) return reject(removed.error());
    return Answer::null();
  }
  return Answer::reject("Refusing to delete a file outside Varnel's folders");
}

// The data and temp folders are required. A known folder that cannot be found becomes null.
Answer app_paths() {
  auto data = app_data_dir();
  if (!data) return Answer::reject(data.error());
  auto temp = own_temp_dir();
  if (!temp) return Answer::reject(temp.error());
  KnownFolders known = known_folders();
  auto optional_path = [](const std::optional<std::string>& path) -> Json {
    return path ? Json(sanitize_utf8(*path)) : Json(nullptr);
  };
  Json paths = Json::object();
  paths["data"] = sanitize_utf8(*data);
  paths["temp"] = sanitize_utf8(*temp);
  paths["documents"] = optional_path(known.documents);
  paths["downloads"] = optional_path(known.downloads);
  paths["pictures"] = optional_path(known.pictures);
  paths["home"] = optional_path(known.home);
  return Answer::value(std::move(paths));
}

}  // namespace varnel
