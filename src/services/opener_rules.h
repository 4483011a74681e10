// What the page may hand to the desktop's default applications.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace varnel {

// Only mail, telephone and web links: mailto:…, tel:…, http://… and https://…
// (the scheme in any letter case). Anything holding control characters is refused.
bool url_may_be_opened(std::string_view url);

// The facts about a path that decide whether it may be opened.
struct PathToOpen {
  std::string path;
  bool is_directory = false;
  bool is_regular_file = false;
  bool has_execute_bit = false;
  std::string content_type;  // as the desktop names it ("application/pdf")
};

// Whether a content type is, or derives from, another ("text/x-python" is an "application/x-executable").
using ContentTypeIsA = std::function<bool(const std::string& type, const std::string& family)>;

// Why this path must not be opened, or nothing when it may be. Folders and documents
// open; programs, scripts, installers and desktop launchers do not, because their
// default application would run them.
std::optional<std::string> open_path_refusal(const PathToOpen& target, const ContentTypeIsA& is_a);

}  // namespace varnel
