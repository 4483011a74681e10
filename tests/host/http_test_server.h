// A real HTTP/1.1 server on 127.0.0.1 for the tests of outbound HTTP.
//   /echo                   200, JSON {method, headers: [[name, value]...], body}
//   /redirect/N?code=C      C with Location /redirect/N-1?code=C; /redirect/0 is /echo
//   /no-location            302 without a Location header
//   /status/C               status C, body "status C"
//   /gzip                   a gzip body with Content-Encoding: gzip
//   /cookies                two Set-Cookie headers, "a" then "b"
//   /latin1-header          a header whose value is not UTF-8, then a plain one
//   /bytes/N                N bytes of "x"
//   /slow                   answers only when the server stops
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

struct MHD_Daemon;

namespace varnel::testing {

class HttpTestServer {
 public:
  // Plain HTTP; or HTTPS with this key and certificate (PEM) when both are given.
  explicit HttpTestServer(const std::string& key_pem = "", const std::string& cert_pem = "");
  ~HttpTestServer();
  HttpTestServer(const HttpTestServer&) = delete;
  HttpTestServer& operator=(const HttpTestServer&) = delete;

  std::uint16_t port() const { return port_; }
  std::string url(const std::string& path) const;  // http:// or https:// as served

  // Body of /gzip before it is compressed.
  static std::string gzip_text();

  // Used by the request handler.
  void wait_until_stopped();

 private:
  MHD_Daemon* daemon_ = nullptr;
  std::uint16_t port_ = 0;
  bool tls_ = false;
  std::string key_pem_, cert_pem_;  // kept alive for the server
  std::mutex lock_;
  std::condition_variable stopped_;
  bool stopping_ = false;
};

}  // namespace varnel::testing
