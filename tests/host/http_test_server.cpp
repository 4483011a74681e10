/*
 * Provides an in-process HTTP or HTTPS server on a loopback port chosen by the system, so that
 * HTTP client tests have fixed routes to call. libmicrohttpd calls handle several times for each
 * request: first to set up a RequestContext, then once for each uploaded chunk, and finally to
 * answer; completed frees the context afterwards. Routes echo the request, chain redirects, return
 * set statuses or sizes, gzip a fixed text, send awkward headers, or block on /slow until the
 * destructor signals the stop. Each connection gets its own thread, and lock_, stopping_ and
 * stopped_ are shared between the handler threads and the destructor.
 */
#include "http_test_server.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <zlib.h>

#include <chrono>
#include <cstring>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <vector>

namespace varnel::testing {
namespace {

// Holds the uploaded body of one request between calls to handle.
struct RequestContext {
  std::string body;
};

std::string gzip(const std::string& text) {
  z_stream z{};
  // Adding 16 to MAX_WBITS makes zlib write a gzip wrapper rather than a bare zlib stream.
  deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // The buffer is at least deflateBound long, so one Z_FINISH call compresses everything; resize
  // then trims it to the bytes written.
  std::string out(deflateBound(&z, text.size()) + 32, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// Appends each request header to the JSON list as a [name, value] pair, using an empty string for
// a missing value.
MHD_Result collect_header(void* list, MHD_ValueKind, const char* key, const char* value) {
  static_cast<nlohmann::json*>(list)->push_back({key, value ? value : ""});
  return MHD_YES;
}

MHD_Result send(MHD_Connection* connection, unsigned status, const std::string& body,
                const std::vector<std::pair<std::string, std::string>>& headers = {}) {
  MHD_Response* response =
      MHD_create_response_from_buffer(body.size(), const_cast<char*>(body.data()), MHD_RESPMEM_MUST_COPY);
  for (const auto& [name, value] : headers) MHD_add_response_header(response, name.c_str(), value.c_str());
  MHD_Result result = MHD_queue_response(connection, status, response);
  // Once the response is queued, the connection keeps it, so the local handle can be released
  // straight away.
  MHD_destroy_response(response);
  return result;
}

MHD_Result echo(MHD_Connection* connection, const char* method, const std::string& body) {
  nlohmann::json headers = nlohmann::json::array();
  MHD_get_connection_values(connection, MHD_HEADER_KIND, collect_header, &headers);
  nlohmann::json reply = {{"method", method}, {"headers", headers}, {"body", body}};
  // The replace handler writes bytes that are not valid UTF-8 as replacement characters instead of
  // throwing.
  return send(connection, 200, reply.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
              {{"Content-Type", "application/json"}});
}

bool starts_with(const std::string& text, const char* start) { return text.rfind(start, 0) == 0; }

MHD_Result handle(void* self, MHD_Connection* connection, const char* url_text, const char* method, const char*,
                  const char* upload, size_t* upload_size, void** context) {
  // On the first call for a request the context is still null; only the context is created, and
  // the upload follows in later calls.
  if (!*context) {
    *context = new RequestContext;
    return MHD_YES;
  }
  auto* request = static_cast<RequestContext*>(*context);
  // Each chunk is stored, and the upload size is set to zero to tell libmicrohttpd that it was
  // consumed; the answer is given only once a call comes with nothing left to read.
  if (*upload_size > 0) {
    request->body.append(upload, *upload_size);
    *upload_size = 0;
    return MHD_YES;
  }

  std::string url = url_text;
  if (url == "/echo") return echo(connection, method, request->body);
  if (starts_with(url, "/redirect/")) {
    // The number after the ten characters of "/redirect/" counts the hops left; when it reaches 0,
    // the request is echoed.
    int left = std::stoi(url.substr(10));
    if (left == 0) return echo(connection, method, request->body);
    const char* code = MHD_lookup_connection_value(connection, MHD_GET_ARGUMENT_KIND, "code");
    // With no code argument the hop is a 302, and the code is copied into Location so that every
    // hop uses the same status.
    std::string code_text = code ? code : "302";
    return send(connection, static_cast<unsigned>(std::stoi(code_text)), "moved",
                {{"Location", "/redirect/" + std::to_string(left - 1) + "?code=" + code_text}});
  }
  if (url == "/no-location") return send(connection, 302, "nowhere");
  if (starts_with(url, "/status/")) {
    return send(connection, static_cast<unsigned>(std::stoi(url.substr(8))), "status " + url.substr(8));
  }
  if (url == "/gzip") {
    return send(connection, 200, gzip(HttpTestServer::gzip_text()), {{"Content-Encoding", "gzip"}});
  }
  if (url == "/cookies") return send(connection, 200, "", {{"Set-Cookie", "a"}, {"Set-Cookie", "b"}});
  if (url == "/latin1-header") {
    return send(connection, 200, "", {{"X-Latin", "caf\xE9"}, {"X-Plain", "ok"}});
  }
  // "/bytes/N" answers with N 'x' characters.
  if (starts_with(url, "/bytes/")) return send(connection, 200, std::string(std::stoul(url.substr(7)), 'x'));
  if (url == "/slow") {
    // This blocks this connection's thread until the destructor sets stopping_, so a client never
    // gets an answer while the server is running.
    static_cast<HttpTestServer*>(self)->wait_until_stopped();
    return send(connection, 200, "late");
  }
  return send(connection, 404, "no route");
}

// libmicrohttpd calls this when a request ends, after the final answer or on an abort, and the
// context is freed here.
void completed(void*, MHD_Connection*, void** context, MHD_RequestTerminationCode) {
  delete static_cast<RequestContext*>(*context);
  *context = nullptr;
}

}  // namespace

// TLS is enabled only when both a key and a certificate are given; otherwise the server speaks
// plain HTTP.
HttpTestServer::HttpTestServer(const std::string& key_pem, const std::string& cert_pem)
    : tls_(!key_pem.empty() && !cert_pem.empty()), key_pem_(key_pem), cert_pem_(cert_pem) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // Port 0 leaves the choice to the system, and the real port is read back once the daemon is
  // running.
  address.sin_port = 0;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_THREAD_PER_CONNECTION;
  if (tls_) {
    daemon_ = MHD_start_daemon(flags | MHD_USE_TLS, 0, nullptr, nullptr, &handle, this, MHD_OPTION_SOCK_ADDR, &address,
                               MHD_OPTION_NOTIFY_COMPLETED, &completed, nullptr, MHD_OPTION_HTTPS_MEM_KEY,
                               key_pem_.c_str(), MHD_OPTION_HTTPS_MEM_CERT, cert_pem_.c_str(), MHD_OPTION_END);
  } else {
    daemon_ = MHD_start_daemon(flags, 0, nullptr, nullptr, &handle, this, MHD_OPTION_SOCK_ADDR, &address,
                               MHD_OPTION_NOTIFY_COMPLETED, &completed, nullptr, MHD_OPTION_END);
  }
  if (!daemon_) throw std::runtime_error("the test HTTP server did not start");
  port_ = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT)->port;
}

HttpTestServer::~HttpTestServer() {
  {
    std::lock_guard guard(lock_);
    // stopping_ is set under the lock and then notified before the daemon stops, so handlers
    // blocked on /slow return first and stopping is not left waiting on them.
    stopping_ = true;
  }
  stopped_.notify_all();
  MHD_stop_daemon(daemon_);
}

std::string HttpTestServer::url(const std::string& path) const {
  // The scheme follows the TLS setting, and the host is always the loopback address the daemon is
  // bound to.
  return (tls_ ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(port_) + path;
}

// About 2000 repeated lines; these compress well and decode to more than the 1000-byte cap in the
// HTTP tests.
std::string HttpTestServer::gzip_text() {
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "line " + std::to_string(i) + " of the gzip answer\n";
  return text;
}

void HttpTestServer::wait_until_stopped() {
  std::unique_lock guard(lock_);
  // The predicate guards against spurious wake-ups, and it returns at once if the stop has already
  // been signalled.
  stopped_.wait(guard, [this] { return stopping_; });
}

}  // namespace varnel::testing
