/*
 * Carries out an outbound HTTP request asked for by the interface: http_request reads the x-meta
 * header, parse_http_meta turns it into an HttpMeta with checked fields and clamped limits, and
 * do_http_request checks scheme, method and headers before driving HttpClient. The client sends
 * one exchange at a time, and the loop here follows redirects itself, up to seven, switching the
 * method and dropping the body, Content-Length, Cookie and Authorization on each hop. The last
 * answer becomes a frame: a four-byte big-endian length, a JSON head with status, headers and url,
 * then the body. One deadline, set before the first exchange, covers every hop.
 */
#include "net/http_command.h"

#include <algorithm>
#include <set>

#include "lib/args.h"
#include "net/http_transport.h"

namespace varnel {
namespace {

// Bounds that a given timeoutMs is clamped to; an absent or null value keeps HttpMeta's default
// instead.
constexpr std::uint64_t kMinTimeoutMs = 1000;
constexpr std::uint64_t kMaxTimeoutMs = 600000;
// Redirects followed before the call fails: the eighth redirect answer in a row is the failure.
constexpr int kMaxRedirects = 7;

using Pairs = std::vector<std::pair<std::string, std::string>>;

// ASCII-only case mapping, so the result never depends on the locale and bytes above 0x7F pass
// unchanged.
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), ascii_lower);
  return text;
}

// A text shorter than start compares unequal, so it simply yields false.
bool starts_with(const std::string& text, std::string_view start) { return text.compare(0, start.size(), start) == 0; }

// A field that must be a non-negative integer, or null / absent for the default.
Result<std::optional<std::uint64_t>> optional_count(const Json& meta, const char* key) {
  using Out = Result<std::optional<std::uint64_t>>;
  auto it = meta.find(key);
  // Absent and null both mean the default.
  if (it == meta.end() || it->is_null()) return Out(std::nullopt);
  if (it->is_number_unsigned()) return Out(it->get<std::uint64_t>());
  // A signed JSON integer counts only when it is not negative, e.g. 5 passes but -5 fails.
  if (it->is_number_integer() && it->get<std::int64_t>() >= 0) return Out(it->get<std::uint64_t>());
  if (it->is_number_float()) {
    double d = it->get<double>();
    // A float counts when it is non-negative and whole, e.g. 1500.0 gives 1500 while 1500.5 and
    // -1.0 fail.
    if (d >= 0 && d == static_cast<double>(static_cast<std::uint64_t>(d)) && d < 18446744073709551616.0) {
      return Out(static_cast<std::uint64_t>(d));
    }
  }
  // Any other type, a string such as "5" included, fails with the value shown as JSON; invalid
  // UTF-8 in it is replaced rather than thrown.
  return Out::failure("invalid value for field `" + std::string(key) + "`: expected a non-negative integer, got " +
                      it->dump(-1, ' ', false, Json::error_handler_t::replace));
}

Result<std::string> required_text(const Json& meta, const char* key) {
  auto it = meta.find(key);
  // A missing field and a mistyped one give different messages; an empty string is accepted.
  if (it == meta.end()) return Result<std::string>::failure("missing field `" + std::string(key) + "`");
  if (!it->is_string()) {
    return Result<std::string>::failure("invalid type for field `" + std::string(key) + "`: expected a string, got " +
                                        it->type_name());
  }
  return it->get<std::string>();
}

// A header name is an HTTP token; a value holds no line breaks or other control bytes.
bool valid_header_name(const std::string& name) {
  // An empty name is refused; otherwise every byte must be an ASCII letter, a digit or one of the
  // listed token symbols.
  if (name.empty()) return false;
  return std::all_of(name.begin(), name.end(), [](unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
  });
}
bool valid_header_value(const std::string& value) {
  // Tab passes; CR, LF, the other bytes below 0x20 and DEL fail, while bytes from 0x80 up pass.
  return std::all_of(value.begin(), value.end(), [](unsigned char c) { return c == '\t' || (c >= 0x20 && c != 0x7F); });
}

// The caller's headers in order: an ordinary name replaces earlier ones of exactly
// that name, an "x-" name is added and may repeat.
Pairs apply_header_rules(const Pairs& given) {
  // Names are compared exactly, so "Accept" and "accept" both stay; e.g. [(a,1),(b,2),(a,3)] gives
  // [(b,2),(a,3)], while [(x-a,1),(x-a,2)] keeps both.
  Pairs headers;
  for (const auto& [name, value] : given) {
    // Only a lower-case "x-" or a capital "X-" prefix counts.
    if (!starts_with(name, "x-") && !starts_with(name, "X-")) {
      std::erase_if(headers, [&](const auto& header) { return header.first == name; });
    }
    headers.emplace_back(name, value);
  }
  return headers;
}

// The first value whose name matches under header_names_equal; null when no header has that name.
const std::string* first_value(const Pairs& headers, const std::string& name) {
  for (const auto& [key, value] : headers) {
    if (header_names_equal(key, name)) return &value;
  }
  return nullptr;
}

// The method of the request that follows a redirect, or absent when it is not followed.
std::optional<std::string> redirect_method(long status, const std::string& method) {
  // GET and HEAD keep their method on every followed status.
  bool safe = method == "GET" || method == "HEAD";
  // 301, 302 and 303 turn any other method into GET, e.g. a POST answered with 302 is followed as
  // a GET.
  if (status == 301 || status == 302 || status == 303) return safe ? method : "GET";
  // 307 and 308 keep the method, so they are followed only for GET and HEAD; a POST answered with
  // 307 is returned to the caller as it is.
  if ((status == 307 || status == 308) && safe) return method;
  return std::nullopt;
}

bool follows(long status, const Pairs& headers, const std::string& method) {
  // A redirect needs a 3xx status, a Location header and a method that redirect_method accepts;
  // 300 and 304 pass the range but fail in redirect_method.
  return status >= 300 && status <= 398 && first_value(headers, "location") && redirect_method(status, method);
}

// One pair per header line, each carrying the first value of its name; a name
// whose first value is not UTF-8 text is left out.
Json reply_headers(const Pairs& received) {
  Json list = Json::array();
  for (const auto& [name, value] : received) {
    // Never null: the name comes from this same list. A repeated name yields one pair per line,
    // each with the first value.
    const std::string& first = *first_value(received, name);
    // A first value that sanitizing would change is not valid UTF-8, so every line of that name is
    // dropped.
    if (sanitize_utf8(first) != first) continue;
    // Names reach the interface lower-cased.
    list.push_back(Json::array({sanitize_utf8(lower(name)), first}));
  }
  return list;
}

Bytes reply_frame(const HttpAnswer& answer) {
  // ordered_json keeps status, headers and url in this order in the head.
  nlohmann::ordered_json head;
  head["status"] = answer.status;
  head["headers"] = reply_headers(answer.headers);
  head["url"] = sanitize_utf8(answer.url);
  std::string text = head.dump(-1, ' ', false, Json::error_handler_t::replace);
  // The head's byte length goes out most significant byte first: a 300-byte head starts 00 00 01
  // 2C.
  auto n = static_cast<std::uint32_t>(text.size());
  Bytes frame;
  frame.reserve(4 + text.size() + answer.body.size());
  for (int shift = 24; shift >= 0; shift -= 8) frame.push_back(static_cast<std::uint8_t>(n >> shift));
  frame.insert(frame.end(), text.begin(), text.end());
  frame.insert(frame.end(), answer.body.begin(), answer.body.end());
  return frame;
}

Result<Bytes> do_http_request(const HttpMeta& meta, const Bytes& body) {
  using Out = Result<Bytes>;
  std::string scheme_check = lower(meta.url);
  if (!starts_with(scheme_check, "http://") && !starts_with(scheme_check, "https://")) {
    return Out::failure("Only http:// and https:// URLs are supported");
  }
  std::string method = meta.method;
  // Upper-cased before the check, so "post" becomes POST; anything outside the six listed methods
  // fails.
  std::transform(method.begin(), method.end(), method.begin(), ascii_upper);
  static const std::set<std::string> kMethods = {"GET", "POST", "PUT", "PATCH", "DELETE", "HEAD"};
  if (!kMethods.count(method)) return Out::failure("Unsupported HTTP method " + method);
  // Every given header is checked before the replacement rules run, so a bad header fails even
  // when a later one of that name would replace it.
  for (const auto& [name, value] : meta.headers) {
    if (!valid_header_name(name)) return Out::failure("Invalid HTTP header name: " + name);
    if (!valid_header_value(value)) return Out::failure("Invalid value for the HTTP header " + name);
  }

  HttpExchange exchange;
  exchange.url = meta.url;
  exchange.method = method;
  exchange.headers = apply_header_rules(meta.headers);
  // gzip is asked for unless the caller sets an accept-encoding of its own; HttpClient decodes it.
  if (!has_header(exchange.headers, "accept-encoding")) exchange.headers.emplace_back("accept-encoding", "gzip");
  // A body goes out when it has bytes, and always for POST, PUT and PATCH, so those carry a
  // Content-Length even when empty; an empty GET sends none.
  if (!body.empty() || method == "POST" || method == "PUT" || method == "PATCH") exchange.body = body;

  // The deadline is fixed once here, so all hops together share the whole timeoutMs.
  HttpClient client(std::chrono::steady_clock::now() + std::chrono::milliseconds(meta.timeout_ms), meta.max_bytes);
  for (int redirects = 0;; ++redirects) {
    // A copy, because exchange.method is replaced before the next round while the callback must
    // judge this round's method.
    const std::string current_method = exchange.method;
    auto answer = client.send(
        exchange, [&](long status, const HeaderList& headers) { return !follows(status, headers, current_method); });
    if (!answer) return Out::failure(answer.error());
    if (!follows(answer->status, answer->headers, current_method)) return reply_frame(*answer);
    if (redirects == kMaxRedirects) {
      return Out::failure("Network error: too many redirects (more than " + std::to_string(kMaxRedirects) + ")");
    }

    // Safe to dereference: follows has just required a location header.
    const std::string& location = *first_value(answer->headers, "location");
    auto next = resolve_url(answer->url, location);
    // A location that is not valid UTF-8 fails even when it resolves.
    if (!next || sanitize_utf8(location) != location) {
      return Out::failure("Network error: unusable redirect location " + sanitize_utf8(location));
    }
    // A relative location is resolved against the URL that answered, and the result must again be
    // http or https.
    std::string next_scheme = lower(*next);
    if (!starts_with(next_scheme, "http://") && !starts_with(next_scheme, "https://")) {
      return Out::failure("Network error: redirect to an unsupported scheme: " + *next);
    }
    exchange.url = *next;
    // Never empty here, since follows accepted this status and method.
    exchange.method = *redirect_method(answer->status, current_method);
    // The body is dropped on each hop, and with it its Content-Length; Cookie and Authorization
    // are removed so they do not reach the redirect target.
    exchange.body.reset();
    std::erase_if(exchange.headers, [](const auto& header) {
      return header_names_equal(header.first, "content-length") || header_names_equal(header.first, "cookie") ||
             header_names_equal(header.first, "authorization");
    });
  }
}

}  // namespace

Result<HttpMeta> parse_http_meta(std::string_view text) {
  using Out = Result<HttpMeta>;
  Json parsed;
  std::optional<std::string> duplicate;
  try {
    // The reader keeps the last of repeated keys silently; a repeated field is an error here.
    std::vector<std::set<std::string>> keys_by_object;
    // Returning true keeps every parsed value; the callback only watches keys.
    auto watch_keys = [&](int, Json::parse_event_t event, Json& value) {
      if (event == Json::parse_event_t::object_start) keys_by_object.emplace_back();
      if (event == Json::parse_event_t::object_end) keys_by_object.pop_back();
      if (event == Json::parse_event_t::key && !keys_by_object.back().insert(value.get<std::string>()).second &&
          !duplicate) {
        duplicate = value.get<std::string>();
      }
      return true;
    };
    parsed = Json::parse(text, watch_keys);
  } catch (const std::exception& e) {
    // Syntax errors, trailing text among them, surface as the reader's message.
    return Out::failure(json_reader_message(e));
  }
  // A duplicate is reported before the type and field checks.
  if (duplicate) return Out::failure("duplicate field `" + *duplicate + "`");
  if (!parsed.is_object()) {
    return Out::failure(std::string("invalid type: expected an object, got ") + parsed.type_name());
  }

  HttpMeta meta;
  auto url = required_text(parsed, "url");
  if (!url) return Out::failure(url.error());
  meta.url = std::move(*url);
  auto method = required_text(parsed, "method");
  if (!method) return Out::failure(method.error());
  meta.method = std::move(*method);
  // headers is optional; without it the list stays empty.
  if (auto it = parsed.find("headers"); it != parsed.end()) {
    auto pairs = header_pairs_from_json(*it);
    if (!pairs) return Out::failure(pairs.error());
    meta.headers = std::move(*pairs);
  }
  auto timeout = optional_count(parsed, "timeoutMs");
  if (!timeout) return Out::failure(timeout.error());
  // E.g. 500 becomes 1000 and 900000 becomes 600000; null or absent keeps 60000.
  if (*timeout) meta.timeout_ms = std::clamp(**timeout, kMinTimeoutMs, kMaxTimeoutMs);
  auto max_bytes = optional_count(parsed, "maxBytes");
  if (!max_bytes) return Out::failure(max_bytes.error());
  // maxBytes has no clamp; zero accepts only an empty body.
  if (*max_bytes) meta.max_bytes = **max_bytes;
  return meta;
}

Answer http_request(const Headers& headers, const Payload& payload) {
  VARNEL_TRY(meta_text, read_required_header(headers, "x-meta"));
  VARNEL_TRY(meta, parse_http_meta(meta_text));
  // A JSON invoke body counts as an empty request body.
  static const Bytes kEmpty;
  // Bytes are used only when the payload holds them; any other payload falls back to kEmpty.
  const auto* bytes = std::get_if<Bytes>(&payload);
  auto frame = do_http_request(meta, bytes ? *bytes : kEmpty);
  if (!frame) return Answer::reject(frame.error());
  // A failure becomes a rejection with its message; success answers the frame as raw bytes.
  return Answer::raw(std::move(*frame));
}

}  // namespace varnel
