// One HTTP/1.1 exchange at a time over a client that belongs to a single call:
// no redirects are followed here, nothing is shared with other calls.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lib/invoke.h"

namespace varnel {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

inline bool has_header(const HeaderList& headers, std::string_view name) {
  for (const auto& header : headers) {
    if (header_names_equal(header.first, name)) return true;
  }
  return false;
}

struct HttpExchange {
  std::string url;
  std::string method;         // upper case
  HeaderList headers;         // sent in this order, as given
  std::optional<Bytes> body;  // sent with its Content-Length when present
};

struct HttpAnswer {
  long status = 0;
  HeaderList headers;  // the answer's header lines in the order received, names as sent
  std::string url;     // the URL that answered
  Bytes body;          // decoded from gzip when the answer says so
};

// Whether the body of an answer with this status and these headers is wanted.
using WantsBody = std::function<bool(long status, const HeaderList& headers)>;

class HttpClient {
 public:
  HttpClient(std::chrono::steady_clock::time_point deadline, std::uint64_t max_bytes);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Failures: "Network error: " and the client's description; "Response is larger
  // than N MB"; the message of a body that cannot be read or decoded.
  Result<HttpAnswer> send(const HttpExchange& exchange, const WantsBody& wants_body);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A redirect target resolved against the URL that answered; the failure is the URL parser's.
Result<std::string> resolve_url(const std::string& base, const std::string& reference);

}  // namespace varnel
