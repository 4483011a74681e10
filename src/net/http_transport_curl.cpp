// The HTTP client over libcurl.
#include <curl/curl.h>

#include <mutex>

#include "lib/version.h"
#include "net/gzip_stream.h"
#include "net/http_transport.h"

namespace varnel {
namespace {

// Bounds only the connection phase; the whole exchange is bounded by the remaining deadline set in
// send.
constexpr long kConnectTimeoutMs = 30000;

void init_curl_once() {
  // curl_global_init is not thread-safe, so it runs once per process before the first handle or
  // URL object.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string user_agent() { return std::string(kProductName) + "/" + kVersion; }

std::string size_message(std::uint64_t max_bytes) {
  // Whole mebibytes, rounded down: 209715200 reads 200 MB, and any limit below 1048576 reads 0 MB.
  return "Response is larger than " + std::to_string(max_bytes / 1048576) + " MB";
}

}  // namespace

// Holds the handle and the per-exchange state the write callback fills; send resets that state
// before each transfer.
struct HttpClient::Impl {
  std::chrono::steady_clock::time_point deadline;
  std::uint64_t max_bytes;
  CURL* handle = nullptr;

  // The exchange in progress.
  const WantsBody* wants_body = nullptr;
  // body_started marks that the body decision was made on the first bytes; body_skipped marks a
  // refused body, whose write error is then expected.
  bool body_started = false;
  bool body_skipped = false;
  // Set by take when decoding fails or the limit is passed; send reports it before curl's own
  // result.
  std::optional<std::string> body_failure;
  std::unique_ptr<GzipStream> gzip;
  Bytes body;

  // The header lines of the last response of the transfer (request -1), in order, names as sent.
  HeaderList received_headers() const {
    HeaderList headers;
    struct curl_header* previous = nullptr;
    while (struct curl_header* header = curl_easy_nextheader(handle, CURLH_HEADER, -1, previous)) {
      headers.emplace_back(header->name, header->value);
      previous = header;
    }
    return headers;
  }

  long status() const {
    long code = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &code);
    return code;
  }

  // On the first bytes of the body: is it wanted, and is it gzip?
  bool start_body() {
    body_started = true;
    HeaderList headers = received_headers();
    // Asked once per exchange when the body begins; refusing makes take return false, which aborts
    // the transfer.
    if (!(*wants_body)(status(), headers)) {
      body_skipped = true;
      return false;
    }
    // Only the first Content-Encoding header counts: gzip or x-gzip in any case starts a decoder,
    // anything else is kept raw.
    for (const auto& [name, value] : headers) {
      if (!header_names_equal(name, "content-encoding")) continue;
      if (header_names_equal(value, "gzip") || header_names_equal(value, "x-gzip"))
        gzip = std::make_unique<GzipStream>();
      break;
    }
    return true;
  }

  bool take(const std::uint8_t* data, std::size_t size) {
    if (!body_started && !start_body()) return false;
    if (gzip) {
      if (!gzip->feed(data, size, body)) {
        body_failure = gzip->error();
        return false;
      }
    } else {
      body.insert(body.end(), data, data + size);
    }
    // At most max_bytes + 1 bytes are kept: one more than allowed tells the answer is too large.
    if (body.size() > max_bytes) {
      // The decoded size counts, not the received one: with max_bytes 10 an eleventh decoded byte
      // fails the answer.
      body_failure = size_message(max_bytes);
      return false;
    }
    return true;
  }

  static size_t on_body(char* data, size_t, size_t size, void* self) {
    auto* impl = static_cast<Impl*>(self);
    // Returning other than size makes curl stop with CURLE_WRITE_ERROR; size is the byte count
    // since curl passes 1 as the item size.
    return impl->take(reinterpret_cast<const std::uint8_t*>(data), size) ? size : 0;
  }
};

HttpClient::HttpClient(std::chrono::steady_clock::time_point deadline, std::uint64_t max_bytes)
    : impl_(std::make_unique<Impl>()) {
  init_curl_once();
  impl_->deadline = deadline;
  impl_->max_bytes = max_bytes;
  // A null handle is kept here and reported by send as a failure.
  impl_->handle = curl_easy_init();
}

HttpClient::~HttpClient() {
  if (impl_->handle) curl_easy_cleanup(impl_->handle);
}

Result<HttpAnswer> HttpClient::send(const HttpExchange& exchange, const WantsBody& wants_body) {
  using Out = Result<HttpAnswer>;
  Impl& impl = *impl_;
  CURL* h = impl.handle;
  if (!h) return Out::failure("Network error: the HTTP client could not be created");
  auto remaining =
      std::chrono::duration_cast<std::chrono::milliseconds>(impl.deadline - std::chrono::steady_clock::now());
  // A used-up deadline fails before anything is sent, e.g. on a redirect reached after the whole
  // timeout.
  if (remaining.count() <= 0) return Out::failure("Network error: operation timed out");

  // Points at the caller's object, valid only during this send.
  impl.wants_body = &wants_body;
  impl.body_started = false;
  impl.body_skipped = false;
  impl.body_failure.reset();
  impl.gzip.reset();
  impl.body.clear();

  // The handle keeps its connection between the exchanges of one call, nothing else.
  curl_easy_reset(h);
  // Must outlive the transfer; curl writes its detailed message here.
  char error_text[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_text);
  curl_easy_setopt(h, CURLOPT_URL, exchange.url.c_str());
  // Only http and https; redirects are left to the caller, which applies its own method and header
  // rules.
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  std::string agent = user_agent();
  curl_easy_setopt(h, CURLOPT_USERAGENT, agent.c_str());
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
  // The remaining time, so a call made of several hops stays within the one deadline.
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(remaining.count()));
  curl_easy_setopt(h, CURLOPT_TCP_NODELAY, 1L);
  // No signals, so timeouts work from any thread.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_HTTP_CONTENT_DECODING, 0L);  // gzip is decoded here, nothing else
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Impl::on_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &impl);

  const std::string& method = exchange.method;
  // HEAD asks for no body; GET without a body is curl's plain GET; POST with a body is curl's
  // default once POSTFIELDS is set; each other case names the method outright.
  if (method == "HEAD") {
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
  } else if (method == "GET" && !exchange.body) {
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  } else if (method != "POST" || !exchange.body) {
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());
  }
  // The size is set first so bytes containing zeros go out exactly; an empty body still sends
  // Content-Length 0 through an empty string.
  if (exchange.body && method != "HEAD") {
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(exchange.body->size()));
    curl_easy_setopt(h, CURLOPT_POSTFIELDS,
                     exchange.body->empty() ? "" : reinterpret_cast<const char*>(exchange.body->data()));
  }

  struct curl_slist* header_lines = nullptr;
  auto add_line = [&](const std::string& line) { header_lines = curl_slist_append(header_lines, line.c_str()); };
  for (const auto& [name, value] : exchange.headers) {
    // E.g. (X-Tag, "") becomes "X-Tag;", sent as an empty header, whereas "X-Tag:" would remove
    // it.
    add_line(value.empty() ? name + ";" : name + ": " + value);  // "Name;" sends an empty value
  }
  // libcurl's own additions that the caller did not ask for are taken out.
  if (!has_header(exchange.headers, "content-type")) add_line("Content-Type:");
  if (!has_header(exchange.headers, "expect")) add_line("Expect:");
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, header_lines);

  CURLcode code = curl_easy_perform(h);
  // The list must stay alive until the transfer ends, and is freed right after.
  curl_slist_free_all(header_lines);

  // A decode or size failure wins over the write error that aborting caused.
  if (impl.body_failure) return Out::failure(*impl.body_failure);
  // A write error from a refused body is the expected end, not a failure.
  if (code != CURLE_OK && !(code == CURLE_WRITE_ERROR && impl.body_skipped)) {
    std::string description = error_text[0] ? error_text : curl_easy_strerror(code);
    // A transfer cut off inside the body reports curl's text without the network prefix.
    bool while_reading_body = impl.body_started && (code == CURLE_PARTIAL_FILE || code == CURLE_RECV_ERROR);
    return Out::failure(while_reading_body ? description : "Network error: " + description);
  }
  // An answer without body bytes never reached start_body, so wants_body is asked here.
  if (!impl.body_started && !wants_body(impl.status(), impl.received_headers())) impl.body_skipped = true;
  // A gzip body that stopped inside a member fails here.
  if (impl.gzip && !impl.gzip->finish()) return Out::failure(impl.gzip->error());

  HttpAnswer answer;
  answer.status = impl.status();
  answer.headers = impl.received_headers();
  char* effective = nullptr;
  curl_easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &effective);
  // The URL curl last used, falling back to the requested one.
  answer.url = effective ? effective : exchange.url;
  answer.body = std::move(impl.body);
  return answer;
}

Result<std::string> resolve_url(const std::string& base, const std::string& reference) {
  using Out = Result<std::string>;
  init_curl_once();
  std::unique_ptr<CURLU, void (*)(CURLU*)> url(curl_url(), curl_url_cleanup);
  if (!url) return Out::failure("out of memory");
  // Other schemes parse too, so a redirect to one resolves here and the caller refuses it with its
  // own message.
  CURLUcode code = curl_url_set(url.get(), CURLUPART_URL, base.c_str(), CURLU_NON_SUPPORT_SCHEME);
  if (code == CURLUE_OK) {
    // A second URL set on the same object resolves against the first; spaces are allowed in the
    // reference.
    code = curl_url_set(url.get(), CURLUPART_URL, reference.c_str(), CURLU_NON_SUPPORT_SCHEME | CURLU_ALLOW_SPACE);
  }
  if (code != CURLUE_OK) return Out::failure(curl_url_strerror(code));
  char* joined = nullptr;
  code = curl_url_get(url.get(), CURLUPART_URL, &joined, 0);
  if (code != CURLUE_OK) return Out::failure(curl_url_strerror(code));
  std::string result = joined;
  // The joined string is curl's allocation and must be released with curl_free.
  curl_free(joined);
  return result;
}

}  // namespace varnel
