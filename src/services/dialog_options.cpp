/*
 * Reads the page's open and save dialog arguments from the invoke JSON and holds the toolkit-free
 * rules the dialogs apply around them. Both readers go through options_of, which gives an empty
 * object when "options" is missing or null or when args is not an object. They then read each key
 * through member, which treats null like absent, so an unset field keeps its default. The first
 * field of the wrong shape ends the read with an "invalid args" text naming the key and the
 * command.
 */
#include "services/dialog_options.h"

#include <cctype>

namespace varnel {
namespace {

// Unwraps a Result inside a function returning Result<T>, passing a failure on.
#define VARNEL_TRY_RESULT(name, expr, T)                                        \
  auto name##_result = (expr);                                                  \
  if (!name##_result) return Result<T>::failure(name##_result.error());         \
  auto name = std::move(*name##_result)

std::string invalid(const std::string& command, const char* key, const std::string& reason) {
  return "invalid args `" + std::string(key) + "` for command `" + command + "`: " + reason;
}

// A member of `options`; null and missing read alike.
const Json* member(const Json& options, const char* key) {
  auto it = options.find(key);
  return it == options.end() || it->is_null() ? nullptr : &*it;
}

// An absent or null key succeeds with an empty optional; only a present non-string fails.
Result<std::optional<std::string>> optional_text(const std::string& command, const Json& options, const char* key) {
  const Json* value = member(options, key);
  if (!value) return std::optional<std::string>();
  if (!value->is_string()) return Result<std::optional<std::string>>::failure(invalid(command, key, "expected a text"));
  return std::optional<std::string>(value->get<std::string>());
}

// An absent or null flag reads as false.
Result<bool> optional_flag(const std::string& command, const Json& options, const char* key) {
  const Json* value = member(options, key);
  if (!value) return false;
  if (!value->is_boolean()) return Result<bool>::failure(invalid(command, key, "expected a boolean"));
  return value->get<bool>();
}

// Strips one "*." prefix, or else one "." prefix: "*.pdf" and ".pdf" both give "pdf", and "..x"
// gives ".x".
std::string bare_extension(std::string extension) {
  if (extension.starts_with("*.")) extension.erase(0, 2);
  else if (extension.starts_with(".")) extension.erase(0, 1);
  return extension;
}

// Extensions holding pattern or path characters cannot be matched literally; they are left out.
bool usable_extension(const std::string& extension) {
  // "*" stays as the all-files entry. An empty result, as from "." or "*.", is dropped, while
  // "tar.gz" is kept because a dot is allowed.
  if (extension == "*") return true;
  return !extension.empty() && extension.find_first_of("*?[]\\/") == std::string::npos;
}

Result<std::vector<FileFilter>> read_filters(const std::string& command, const Json& options) {
  std::vector<FileFilter> filters;
  const Json* list = member(options, "filters");
  if (!list) return filters;
  const std::string expected = "expected a list of {name, extensions}";
  if (!list->is_array()) return Result<std::vector<FileFilter>>::failure(invalid(command, "filters", expected));
  for (const Json& entry : *list) {
    // Any malformed entry fails the whole list with the same text, and so does any non-string
    // extension below.
    if (!entry.is_object() || !entry.contains("name") || !entry["name"].is_string() || !entry.contains("extensions") ||
        !entry["extensions"].is_array()) {
      return Result<std::vector<FileFilter>>::failure(invalid(command, "filters", expected));
    }
    FileFilter filter{entry["name"].get<std::string>(), {}};
    for (const Json& extension : entry["extensions"]) {
      if (!extension.is_string()) return Result<std::vector<FileFilter>>::failure(invalid(command, "filters", expected));
      std::string bare = bare_extension(extension.get<std::string>());
      // Unusable extensions are dropped without failing, so a filter may end up with no extensions
      // at all.
      if (usable_extension(bare)) filter.extensions.push_back(std::move(bare));
    }
    filters.push_back(std::move(filter));
  }
  return filters;
}

Result<const Json*> options_of(const std::string& command, const Json& args) {
  // A function-local static, so the returned pointer outlives the call.
  static const Json empty = Json::object();
  const Json* options = args.is_object() ? member(args, "options") : nullptr;
  if (!options) return &empty;
  if (!options->is_object()) return Result<const Json*>::failure(invalid(command, "options", "expected an object"));
  return options;
}

}  // namespace

Result<OpenDialogOptions> read_open_dialog_options(const std::string& command, const Json& args) {
  // Fields are read in this order, so the first bad one, from options through filters, is the one
  // reported.
  VARNEL_TRY_RESULT(options, options_of(command, args), OpenDialogOptions);
  OpenDialogOptions out;
  VARNEL_TRY_RESULT(title, optional_text(command, *options, "title"), OpenDialogOptions);
  VARNEL_TRY_RESULT(directory, optional_flag(command, *options, "directory"), OpenDialogOptions);
  VARNEL_TRY_RESULT(multiple, optional_flag(command, *options, "multiple"), OpenDialogOptions);
  VARNEL_TRY_RESULT(default_path, optional_text(command, *options, "defaultPath"), OpenDialogOptions);
  VARNEL_TRY_RESULT(filters, read_filters(command, *options), OpenDialogOptions);
  out.title = std::move(title);
  out.directory = directory;
  out.multiple = multiple;
  out.default_path = std::move(default_path);
  out.filters = std::move(filters);
  return out;
}

Result<SaveDialogOptions> read_save_dialog_options(const std::string& command, const Json& args) {
  VARNEL_TRY_RESULT(options, options_of(command, args), SaveDialogOptions);
  SaveDialogOptions out;
  VARNEL_TRY_RESULT(title, optional_text(command, *options, "title"), SaveDialogOptions);
  VARNEL_TRY_RESULT(default_path, optional_text(command, *options, "defaultPath"), SaveDialogOptions);
  VARNEL_TRY_RESULT(filters, read_filters(command, *options), SaveDialogOptions);
  out.title = std::move(title);
  out.default_path = std::move(default_path);
  out.filters = std::move(filters);
  return out;
}

// Letters get a bracket holding both cases and other bytes are copied, so "mp3" gives
// "*.[mM][pP]3"; "*" stays "*" so it matches every file.
std::string extension_pattern(const std::string& extension) {
  if (extension == "*") return "*";
  std::string pattern = "*.";
  for (char c : extension) {
    auto u = static_cast<unsigned char>(c);
    if (std::isalpha(u)) {
      pattern += '[';
      pattern += static_cast<char>(std::tolower(u));
      pattern += static_cast<char>(std::toupper(u));
      pattern += ']';
    } else {
      pattern += c;
    }
  }
  return pattern;
}

std::optional<std::string> primary_extension(const FileFilter& filter) {
  for (const auto& extension : filter.extensions) {
    if (extension != "*") return extension;
  }
  return std::nullopt;
}

// Example with a "pdf" filter: "/home/u/report" becomes "/home/u/report.pdf" and ".bashrc" becomes
// ".bashrc.pdf". "a.tar" and "v1.2 notes" are left as they are, since any later dot counts as an
// extension.
std::string with_filter_extension(const std::string& path, const FileFilter* filter) {
  if (!filter) return path;
  auto extension = primary_extension(*filter);
  if (!extension) return path;
  std::size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // A path ending in "/" has no file name to extend.
  if (name.empty()) return path;
  // A leading dot names a hidden file, not an extension.
  if (name.find('.', 1) != std::string::npos) return path;
  return path + "." + *extension;
}

// Examples when the path is not an existing folder: "doc.pdf" gives no folder and that name,
// "/doc.pdf" gives "/" and "doc.pdf", and "/home/u/doc.pdf" gives "/home/u" and "doc.pdf".
StartLocation start_location(const std::string& default_path, bool names_existing_folder) {
  if (default_path.empty()) return {};
  if (names_existing_folder) return {default_path, ""};
  std::size_t slash = default_path.rfind('/');
  if (slash == std::string::npos) return {"", default_path};
  return {slash == 0 ? "/" : default_path.substr(0, slash), default_path.substr(slash + 1)};
}

Json open_dialog_answer(const std::vector<std::string>& chosen, bool multiple) {
  // No choice gives null even when several files were allowed, and with `multiple` set a single
  // choice still comes back as a list.
  if (chosen.empty()) return nullptr;
  if (multiple) return Json(chosen);
  return chosen.front();
}

}  // namespace varnel
