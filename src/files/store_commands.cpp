/*
 * Keeps two stores under the application-data folder: string values as "<key>.json" in "data", and
 * byte blobs named by their id in "assets". Keys and ids given to read, write, delete, put and get
 * are checked by is_valid_storage_id before any path is built. Each call creates its folder with
 * mode 0700 on the way. Writes are atomic with FileAccess::Private. Deleting something absent
 * succeeds. An absent key reads as null, while an absent asset rejects with "not-found".
 */
#include "files/store_commands.h"

#include <algorithm>

#include "files/atomic_write.h"
#include "files/path_text.h"
#include "lib/args.h"
#include "platform/file_system.h"
#include "platform/paths.h"

namespace varnel {
namespace {

constexpr std::size_t kMaxIdLength = 120;
constexpr const char* kStoreExtension = ".json";

// The data or assets folder below the application-data folder, created when missing.
Result<std::string> data_subdir(const char* name) {
  auto base = app_data_dir();
  if (!base) return base;
  std::string folder = join_path(*base, name);
  auto made = create_dirs(folder, 0700);
  if (!made) return Result<std::string>::failure(made.error().text);
  return folder;
}

// Sanitizing replaces invalid sequences, so the text is valid UTF-8 exactly when sanitizing
// changes nothing.
bool valid_utf8(const Bytes& bytes) {
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return sanitize_utf8(text) == text;
}

bool ends_with(const std::string& text, std::string_view end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The names in a folder, read as UTF-8 (invalid sequences replaced).
Result<std::vector<std::string>> listed_names(const std::string& folder) {
  auto names = list_names(folder);
  if (!names) return Result<std::vector<std::string>>::failure(names.error().text);
  std::vector<std::string> out;
  out.reserve(names->size());
  for (const auto& name : *names) out.push_back(sanitize_utf8(name));
  return out;
}

// Absence counts as success, so deleting twice is not an error.
Answer delete_if_present(const std::string& path) {
  auto removed = remove_file(path);
  if (!removed && !removed.error().not_found()) return Answer::reject(removed.error().text);
  return Answer::null();
}

}  // namespace

bool is_valid_storage_id(const std::string& id) {
  // For example, "a.b" passes, while ".a", "a..b" and "a/b" fail.
  if (id.empty() || id.size() > kMaxIdLength || id.front() == '.') return false;
  if (id.find("..") != std::string::npos) return false;
  return std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_';
  });
}

Answer store_read(const std::string& key) {
  if (!is_valid_storage_id(key)) return Answer::reject("Invalid key");
  VARNEL_TRY(folder, data_subdir("data"));
  auto bytes = read_file(join_path(folder, key + kStoreExtension));
  // A missing key reads as null, which is distinct from a stored empty string.
  if (!bytes) return bytes.error().not_found() ? Answer::null() : Answer::reject(bytes.error().text);
  if (!valid_utf8(*bytes)) return Answer::reject("stream did not contain valid UTF-8");
  return Answer::value(std::string(bytes->begin(), bytes->end()));
}

Answer store_write(const std::string& key, const std::string& value) {
  if (!is_valid_storage_id(key)) return Answer::reject("Invalid key");
  VARNEL_TRY(folder, data_subdir("data"));
  auto written = write_file_atomic(join_path(folder, key + kStoreExtension), Bytes(value.begin(), value.end()),
                                   FileAccess::Private);
  if (!written) return Answer::reject(written.error().text);
  return Answer::null();
}

Answer store_delete(const std::string& key) {
  if (!is_valid_storage_id(key)) return Answer::reject("Invalid key");
  VARNEL_TRY(folder, data_subdir("data"));
  return delete_if_present(join_path(folder, key + kStoreExtension));
}

// The prefix is not validated, and an empty prefix lists every key. A leftover "x.json.tmp" does
// not end in ".json", so it is skipped.
Answer store_keys(const std::string& prefix) {
  VARNEL_TRY(folder, data_subdir("data"));
  VARNEL_TRY(names, listed_names(folder));
  std::vector<std::string> keys;
  const std::string_view extension = kStoreExtension;
  for (const auto& name : names) {
    if (!ends_with(name, extension)) continue;
    std::string key = name.substr(0, name.size() - extension.size());
    // compare clamps to the key's length, so a key shorter than the prefix never matches.
    if (key.compare(0, prefix.size(), prefix) == 0) keys.push_back(std::move(key));
  }
  std::sort(keys.begin(), keys.end());  // std::string compares as unsigned bytes
  return respond_string_list(keys);
}

Answer asset_put(const Headers& headers, const Payload& payload) {
  VARNEL_TRY(id, read_required_header(headers, "x-id"));
  if (!is_valid_storage_id(id)) return Answer::reject("Invalid asset id");
  VARNEL_TRY(bytes, expect_binary_payload(payload));
  VARNEL_TRY(folder, data_subdir("assets"));
  std::string path = join_path(folder, id);
  if (name_taken(path)) return Answer::null();  // an id is stored once, never overwritten
  auto written = write_file_atomic(path, bytes, FileAccess::Private);
  if (!written) return Answer::reject(written.error().text);
  return Answer::null();
}

Answer asset_get(const std::string& id) {
  if (!is_valid_storage_id(id)) return Answer::reject("Invalid asset id");
  VARNEL_TRY(folder, data_subdir("assets"));
  auto bytes = read_file(join_path(folder, id));
  // The page can recognise a missing asset by the fixed text "not-found".
  if (!bytes) return Answer::reject(bytes.error().not_found() ? "not-found" : bytes.error().text);
  return Answer::raw(std::move(*bytes));
}

Answer asset_delete(const std::string& id) {
  if (!is_valid_storage_id(id)) return Answer::reject("Invalid asset id");
  VARNEL_TRY(folder, data_subdir("assets"));
  return delete_if_present(join_path(folder, id));
}

Answer asset_list() {
  VARNEL_TRY(folder, data_subdir("assets"));
  VARNEL_TRY(names, listed_names(folder));
  std::vector<std::string> ids;
  for (auto& name : names) {
    // Temporary names follow atomic_temp_path: id "img_0a1b" is written first as "img_0a1b..tmp".
    if (ends_with(name, ".tmp")) continue;  // an unfinished write
    ids.push_back(std::move(name));
  }
  // Ids are left in directory order, unlike the sorted store_keys.
  return respond_string_list(ids);
}

}  // namespace varnel
