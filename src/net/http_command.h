// Outbound HTTP for the interface.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/invoke.h"

namespace varnel {

// What the interface asks for in the `x-meta` header, with the limits in force.
struct HttpMeta {
  std::string url;
  std::string method;  // as sent; upper-cased when the call is made
  std::vector<std::pair<std::string, std::string>> headers;
  std::uint64_t timeout_ms = 60000;     // the whole call, redirects included; 1000..600000
  std::uint64_t max_bytes = 209715200;  // the largest body accepted
};

// Fails with the JSON reader's message (missing, duplicate or mistyped fields, trailing text).
Result<HttpMeta> parse_http_meta(std::string_view text);

// Reads `x-meta` and the raw body of the invoke itself; answers an HttpReplyFrame:
// the head's length (4 bytes, big-endian), the head {status, headers, url} as JSON, the body.
Answer http_request(const Headers& headers, const Payload& payload);

}  // namespace varnel
