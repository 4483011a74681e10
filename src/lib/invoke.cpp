/*
 * Implements the once-only resolver and the helpers that raw-body commands share: header lookup
 * with percent-decoding, UTF-8 repair, parsing of JSON header pairs and answer builders. A header
 * value passes through name matching, a printable-ASCII check, percent-decoding and then
 * sanitize_utf8, so every decoded value is valid UTF-8.
 */
#include "lib/invoke.h"

#include <atomic>
#include <cstring>

namespace varnel {

void Resolver::resolve(Answer answer) const {
  // test_and_set returns the previous flag, so only the first caller sees false and reaches the
  // sink; a default-constructed resolver has no state and drops every answer.
  if (!state_ || state_->done.test_and_set()) return;
  state_->sink(std::move(answer));
}

bool Resolver::answered() const { return state_ && state_->done.test(); }

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Length of the valid UTF-8 sequence at s[i], or 0 when it is invalid.
std::size_t utf8_sequence_length(std::string_view s, std::size_t i) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = byte(i);
  if (c < 0x80) return 1;
  std::size_t need;
  std::uint32_t min;
  std::uint32_t cp;
  if ((c & 0xE0) == 0xC0) {
    // min is the smallest code point that needs this length; C0 80 decodes to 0, below 0x80, so
    // that overlong form is rejected.
    need = 2, min = 0x80, cp = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    need = 3, min = 0x800, cp = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    need = 4, min = 0x10000, cp = c & 0x07;
  } else {
    return 0;
  }
  if (i + need > s.size()) return 0;
  for (std::size_t k = 1; k < need; ++k) {
    unsigned char cc = byte(i + k);
    // A missing continuation byte rejects the whole sequence; the caller then replaces only the
    // lead byte and resumes at the next one.
    if ((cc & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (cc & 0x3F);
  }
  // Rejects values past U+10FFFF and UTF-16 surrogates; ED A0 80 decodes to U+D800 and fails here.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return need;
}

}  // namespace

bool header_names_equal(std::string_view a, std::string_view b) {
  // HTTP header names are case-insensitive on the way through the browser view.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string sanitize_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t n = utf8_sequence_length(bytes, i);
    // One U+FFFD per bad byte: a truncated E2 82 at the end yields two replacement characters,
    // since the lone 82 is invalid too.
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(bytes.substr(i, n));
      i += n;
    }
  }
  return out;
}

std::string json_reader_message(const std::exception& e) {
  std::string text = e.what();
  // Messages without the bracketed prefix come back unchanged.
  if (text.rfind("[json.exception.", 0) == 0) {
    auto close = text.find("] ");
    if (close != std::string::npos) text.erase(0, close + 2);
  }
  return text;
}

std::optional<std::string> decode_header_value(const Headers& headers, std::string_view name) {
  const std::string* raw = nullptr;
  for (const auto& [key, value] : headers) {
    if (header_names_equal(key, name)) {
      raw = &value;
      break;
    }
  }
  if (!raw) return std::nullopt;
  for (unsigned char c : *raw) {
    // The ASCII check runs on the raw text, and escapes may decode to any byte; %C3%A9 becomes the
    // two bytes of é.
    if (c != 0x09 && (c < 0x20 || c > 0x7E)) return std::nullopt;
  }
  std::string decoded;
  decoded.reserve(raw->size());
  for (std::size_t i = 0; i < raw->size(); ++i) {
    char c = (*raw)[i];
    // An escape needs two characters after the percent sign; a trailing or non-hex escape such as
    // %zz is copied as it stands.
    if (c == '%' && i + 2 < raw->size()) {
      int hi = hex_value((*raw)[i + 1]);
      int lo = hex_value((*raw)[i + 2]);
      if (hi >= 0 && lo >= 0) {
        decoded.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    decoded.push_back(c);
  }
  // Decoded bytes may form invalid UTF-8; %FF ends up as U+FFFD.
  return sanitize_utf8(decoded);
}

Result<std::string> read_required_header(const Headers& headers, std::string_view name) {
  auto value = decode_header_value(headers, name);
  if (!value) return Result<std::string>::failure("Missing '" + std::string(name) + "' header");
  return *value;
}

Result<Bytes> expect_binary_payload(const Payload& payload) {
  if (const auto* bytes = std::get_if<Bytes>(&payload)) return *bytes;
  return Result<Bytes>::failure("Expected a binary payload");
}

Result<std::vector<std::pair<std::string, std::string>>> header_pairs_from_json(const Json& parsed) {
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  if (!parsed.is_array()) return Result<Pairs>::failure("invalid type: expected a sequence of [name, value] pairs");
  Pairs pairs;
  pairs.reserve(parsed.size());
  for (const auto& item : parsed) {
    // Each item must be exactly [string, string]; the first bad item ends parsing, and its JSON
    // text goes into the message.
    if (!item.is_array() || item.size() != 2 || !item[0].is_string() || !item[1].is_string()) {
      return Result<Pairs>::failure("invalid type: expected a pair of two strings, got " +
                                    item.dump(-1, ' ', false, Json::error_handler_t::replace));
    }
    pairs.emplace_back(item[0].get<std::string>(), item[1].get<std::string>());
  }
  return pairs;
}

Result<std::vector<std::pair<std::string, std::string>>> read_header_pairs(std::string_view text) {
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  try {
    return header_pairs_from_json(Json::parse(text));
  } catch (const std::exception& e) {
    return Result<Pairs>::failure(json_reader_message(e));
  }
}

void reject_invoke(const Resolver& resolver, std::string text) { resolver.resolve(Answer::reject(std::move(text))); }

Answer respond_string_list(const std::vector<std::string>& items) {
  Json list = Json::array();
  for (const auto& item : items) list.push_back(item);
  return Answer::value(std::move(list));
}

Answer respond_optional_text(const std::optional<std::string>& text) {
  if (!text) return Answer::null();
  return Answer::value(*text);
}

}  // namespace varnel
