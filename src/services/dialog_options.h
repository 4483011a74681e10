// The arguments of the page's open and save dialogs, read and checked without any
// toolkit, and the small rules around them (filter patterns, the saved name's extension).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "lib/invoke.h"

namespace varnel {

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without a leading "." or "*."; "*" matches every file
};

struct OpenDialogOptions {
  std::optional<std::string> title;
  bool directory = false;
  bool multiple = false;
  std::optional<std::string> default_path;
  std::vector<FileFilter> filters;
};

struct SaveDialogOptions {
  std::optional<std::string> title;
  std::optional<std::string> default_path;
  std::vector<FileFilter> filters;
};

// Read from the invoke's JSON arguments {options: {...}}; a missing or null
// "options" reads as all defaults. `command` names the call in error texts.
Result<OpenDialogOptions> read_open_dialog_options(const std::string& command, const Json& args);
Result<SaveDialogOptions> read_save_dialog_options(const std::string& command, const Json& args);

// The shell pattern that matches the extension in any letter case ("pdf" → "*.[pP][dD][fF]").
std::string extension_pattern(const std::string& extension);

// The filter's first concrete extension, or nothing for an "all files" filter.
std::optional<std::string> primary_extension(const FileFilter& filter);

// The chosen path with the filter's extension appended when its file name has none.
std::string with_filter_extension(const std::string& path, const FileFilter* filter);

// Where a dialog starts: the folder to show and the name to propose (either may be empty).
struct StartLocation {
  std::string folder;
  std::string name;
};
StartLocation start_location(const std::string& default_path, bool names_existing_folder);

// The answer of an open dialog: null when cancelled, a list when several files could
// be chosen, else the one path.
Json open_dialog_answer(const std::vector<std::string>& chosen, bool multiple);

}  // namespace varnel
