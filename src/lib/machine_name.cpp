/*
 * Refuses the name unless it is already valid UTF-8, then walks it character by character,
 * dropping C0 and C1 controls and stopping after 80 kept characters.
 */
#include "lib/machine_name.h"

#include <cstdint>

#include "lib/invoke.h"

namespace varnel {

std::string clean_machine_name(const std::optional<std::string>& raw) {
  if (!raw || sanitize_utf8(*raw) != *raw) return "";
  std::string out;
  std::size_t kept = 0;
  const std::string& s = *raw;
  for (std::size_t i = 0; i < s.size() && kept < 80;) {
    auto lead = static_cast<unsigned char>(s[i]);
    std::size_t len = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 4;
    std::uint32_t cp = lead;
    // Only two-byte sequences can be C1 controls, so longer sequences are never decoded.
    if (len == 2) cp = ((lead & 0x1F) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3F);
    bool control = cp <= 0x1F || (cp >= 0x7F && cp <= 0x9F);
    if (!control) {
      out.append(s, i, len);
      ++kept;
    }
    i += len;
  }
  return out;
}

}  // namespace varnel
