/*
 * Decides which links and paths the page may pass to the desktop's default applications. A link
 * passes only if it has no control characters and its scheme is mailto, tel, or http/https
 * followed by "//". The scheme is the text before the first colon, compared in lower case. A path
 * is refused by a .desktop suffix, by a content type that the caller's is_a test puts in a program
 * family, or by an execute bit on a text or unknown file.
 */
#include "services/opener_rules.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace varnel {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  // The lambda takes unsigned char so that bytes above 0x7F never reach std::tolower as negative
  // values.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

bool has_control_character(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; });
}

// Content types whose default application runs or installs the file. Scripts of
// every language derive from application/x-executable.
constexpr std::array kProgramTypes = {
    "application/x-executable",
    "application/x-sharedlib",
    "application/x-desktop",
    "application/x-shellscript",
    "application/x-ms-dos-executable",
    "application/x-msdownload",
    "application/x-msi",
    "application/x-ms-shortcut",
    "application/x-java-archive",
    "application/x-java-jnlp-file",
    "application/vnd.appimage",
    "application/vnd.debian.binary-package",
    "application/x-rpm",
    "application/vnd.flatpak",
    "application/vnd.flatpak.ref",
    "application/vnd.flatpak.repo",
    "application/vnd.snap",
};

}  // namespace

bool url_may_be_opened(std::string_view url) {
  if (has_control_character(url)) return false;
  std::size_t colon = url.find(':');
  if (colon == std::string_view::npos) return false;
  std::string scheme = lower(url.substr(0, colon));
  std::string_view rest = url.substr(colon + 1);
  if (scheme == "mailto" || scheme == "tel") return true;
  if (scheme == "http" || scheme == "https") return rest.starts_with("//");
  return false;
}

std::optional<std::string> open_path_refusal(const PathToOpen& target, const ContentTypeIsA& is_a) {
  if (target.is_directory) return std::nullopt;
  const std::string refusal = "Programs and launchers are not opened: " + target.path;
  // The suffix test ignores letter case and the content type, so "Run.DESKTOP" is refused whatever
  // type the desktop reports.
  if (lower(target.path).ends_with(".desktop")) return refusal;
  for (const char* family : kProgramTypes) {
    if (is_a(target.content_type, family)) return refusal;
  }
  // An executable file that is text or of no known kind is a script or a program.
  if (target.is_regular_file && target.has_execute_bit &&
      (target.content_type == "application/octet-stream" || is_a(target.content_type, "text/plain"))) {
    return refusal;
  }
  return std::nullopt;
}

}  // namespace varnel
