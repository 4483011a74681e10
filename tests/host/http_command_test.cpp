/*
 * Runs the http_request command end to end against a local libmicrohttpd server. The request
 * description travels as percent-encoded compact JSON in an "x-meta" header, while the body
 * travels as the payload. The answer is a single frame: a four-byte big-endian length, a JSON head
 * holding status, url and headers, and then the raw response body. The fixture pairs one server
 * with one FakeApp for each test. The standalone tests cover the checks made before anything is
 * sent, parse_http_meta's defaults and clamps, a TLS server with a self-signed certificate, and a
 * port where nothing listens.
 */
#include "net/http_command.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "fake_app.h"
#include "http_test_server.h"
#include "temp_home.h"

namespace varnel {
namespace {

using testing::call;
using testing::FakeApp;
using testing::HttpTestServer;

// Keeps letters, digits and -_.!~*'() as they are, the same set encodeURIComponent leaves alone,
// and writes every other byte as %XY; a space, 0x20, becomes "%20" from the high nibble 2 and the
// low nibble 0.
std::string percent_encode(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || std::string_view("-_.!~*'()").find(static_cast<char>(c)) != std::string_view::npos) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

struct Reply {
  Json meta;
  std::string body;
};

// The frame read back the way the interface reads it.
Reply decode(const Answer& answer) {
  EXPECT_EQ(answer.kind, Answer::Kind::RawBytes) << answer.error;
  const Bytes& frame = answer.bytes;
  if (frame.size() < 4) return {};
  // The first four bytes are the head length, most significant byte first; a 30-byte head starts
  // with 00 00 00 1E.
  std::uint32_t n =
      (std::uint32_t{frame[0]} << 24) | (std::uint32_t{frame[1]} << 16) | (std::uint32_t{frame[2]} << 8) | frame[3];
  // The head is JSON, and everything after it up to the end of the frame is the body, which may be
  // empty.
  std::string head(frame.begin() + 4, frame.begin() + 4 + n);
  return {Json::parse(head), std::string(frame.begin() + 4 + n, frame.end())};
}

class HttpRequest : public ::testing::Test {
 protected:
  HttpTestServer server;
  FakeApp app;

  Answer request(Json meta, Payload body = Bytes{}) {
    // The JSON body of an invoke call is passed unchanged, so tests can check how a non-byte body
    // is sent.
    return call(app, "http_request", std::move(body), {{"x-meta", percent_encode(meta.dump())}});
  }
  Reply get(const std::string& path, Json extra = Json::object()) {
    Json meta = {{"url", server.url(path)}, {"method", "GET"}};
    // update lets a test add fields such as headers or maxBytes, or override url and method, on
    // top of the plain GET.
    meta.update(extra);
    return decode(request(meta));
  }
  // The request as the echo route saw it.
  static Json echoed(const Reply& reply) { return Json::parse(reply.body); }
  // The echo route lists headers as [name, value] pairs; names are lowercased here because the
  // server keeps the case it received.
  static std::vector<std::string> header_values(const Json& echo, const std::string& name) {
    std::vector<std::string> values;
    for (const auto& pair : echo["headers"]) {
      std::string key = pair[0];
      std::transform(key.begin(), key.end(), key.begin(), ::tolower);
      if (key == name) values.push_back(pair[1]);
    }
    return values;
  }
};

TEST_F(HttpRequest, SendsTheMethodUpperCasedWithTheProgramsDefaults) {
  Reply reply = decode(request({{"url", server.url("/echo")}, {"method", "get"}}));
  EXPECT_EQ(reply.meta["status"], 200);
  EXPECT_EQ(reply.meta["url"], server.url("/echo"));
  Json echo = echoed(reply);
  EXPECT_EQ(echo["method"], "GET");
  // Even though the method is given in lower case, the default user agent and gzip acceptance are
  // added, and a bodiless GET carries neither Content-Length nor Content-Type.
  EXPECT_EQ(header_values(echo, "user-agent"), std::vector<std::string>{"Varnel/1.1.3"});
  EXPECT_EQ(header_values(echo, "accept-encoding"), std::vector<std::string>{"gzip"});
  EXPECT_TRUE(header_values(echo, "content-length").empty());
  EXPECT_TRUE(header_values(echo, "content-type").empty());
}

TEST_F(HttpRequest, TheFrameHeadIsCompactJsonInItsOrder) {
  Answer answer = request({{"url", server.url("/status/404")}, {"method", "GET"}});
  std::string frame(answer.bytes.begin(), answer.bytes.end());
  // Byte 4 is where the head begins, and the 14 characters {"status":404, show that status is the
  // first key, with no spaces.
  EXPECT_EQ(frame.substr(4, 14), "{\"status\":404,");
  Reply reply = decode(answer);
  EXPECT_EQ(reply.body, "status 404");
  // The url key comes last in the head, because the closing brace follows its value directly.
  EXPECT_NE(frame.find("\"url\":\"" + server.url("/status/404") + "\"}"), std::string::npos);
}

TEST_F(HttpRequest, ErrorStatusesAreAnswers) {
  for (int status : {404, 500}) {
    Reply reply = get("/status/" + std::to_string(status));
    EXPECT_EQ(reply.meta["status"], status);
    EXPECT_EQ(reply.body, "status " + std::to_string(status));
  }
}

// A later Accept replaces the earlier one, while both X-Tag values arrive in order; an X- header
// with an empty value is still sent.
TEST_F(HttpRequest, OrdinaryHeadersReplaceEarlierOnesAndXHeadersRepeat) {
  Json headers = Json::array({Json::array({"Accept", "text/plain"}), Json::array({"X-Tag", "1"}),
                              Json::array({"Accept", "application/json"}), Json::array({"X-Tag", "2"}),
                              Json::array({"Accept-Encoding", "identity"}), Json::array({"X-Empty", ""})});
  Json echo = echoed(get("/echo", {{"headers", headers}}));
  EXPECT_EQ(header_values(echo, "accept"), std::vector<std::string>{"application/json"});
  EXPECT_EQ(header_values(echo, "x-tag"), (std::vector<std::string>{"1", "2"}));
  // A caller's Accept-Encoding replaces the default gzip.
  EXPECT_EQ(header_values(echo, "accept-encoding"), std::vector<std::string>{"identity"});
  EXPECT_EQ(header_values(echo, "x-empty"), std::vector<std::string>{""});
}

TEST_F(HttpRequest, BodiesAreSentByTheMethodsRule) {
  struct Case {
    const char* method;
    Payload body;
    const char* length;  // nullptr: no Content-Length
    const char* received;
  };
  const std::vector<Case> cases = {
      {"POST", Bytes{'h', 'i'}, "2", "hi"}, {"POST", Bytes{}, "0", ""},
      {"PUT", Json::object(), "0", ""},  // a JSON invoke body is an empty body
      {"PATCH", Bytes{'p'}, "1", "p"},      {"DELETE", Bytes{}, nullptr, ""},
      {"GET", Bytes{}, nullptr, ""},        {"DELETE", Bytes{'d'}, "1", "d"},
  };
  for (const auto& c : cases) {
    Json echo = echoed(decode(request({{"url", server.url("/echo")}, {"method", c.method}}, c.body)));
    EXPECT_EQ(echo["method"], c.method);
    EXPECT_EQ(echo["body"], c.received) << c.method;
    auto length = header_values(echo, "content-length");
    if (c.length) {
      EXPECT_EQ(length, std::vector<std::string>{c.length}) << c.method;
    } else {
      EXPECT_TRUE(length.empty()) << c.method;
    }
  }
  // HEAD reports the status of /bytes/5 but delivers no body bytes.
  Reply head = decode(request({{"url", server.url("/bytes/5")}, {"method", "head"}}));
  EXPECT_EQ(head.meta["status"], 200);
  EXPECT_EQ(head.body, "");
}

TEST_F(HttpRequest, FollowsSevenRedirectsAndFailsOnTheEighth) {
  // The server counts down from 7 to /redirect/0, which echoes, so exactly seven hops succeed; the
  // final url carries the code=302 that the server appends by default.
  Reply seven = get("/redirect/7");
  EXPECT_EQ(seven.meta["status"], 200);
  EXPECT_EQ(seven.meta["url"], server.url("/redirect/0?code=302"));
  // /redirect/8 would need eight hops, and the eighth redirect is refused with the limit in the
  // message.
  Answer eight = request({{"url", server.url("/redirect/8")}, {"method", "GET"}});
  EXPECT_EQ(eight.error, "Network error: too many redirects (more than 7)");
}

TEST_F(HttpRequest, ARedirectedPostArrivesAsAGetWithoutBodyOrCredentials) {
  Json headers = Json::array({Json::array({"Authorization", "Bearer secret"}), Json::array({"Cookie", "s=1"}),
                              Json::array({"X-Keep", "yes"}), Json::array({"Content-Type", "text/plain"})});
  // After a 302 the POST becomes a GET that loses its body and its Authorization and Cookie
  // headers, while custom headers such as X-Keep carry over.
  Reply reply = decode(request({{"url", server.url("/redirect/1?code=302")}, {"method", "POST"}, {"headers", headers}},
                               Bytes{'b', 'o', 'd', 'y'}));
  Json echo = echoed(reply);
  EXPECT_EQ(echo["method"], "GET");
  EXPECT_EQ(echo["body"], "");
  EXPECT_TRUE(header_values(echo, "authorization").empty());
  EXPECT_TRUE(header_values(echo, "cookie").empty());
  EXPECT_TRUE(header_values(echo, "content-length").empty());
  EXPECT_EQ(header_values(echo, "x-keep"), std::vector<std::string>{"yes"});
}

TEST_F(HttpRequest, RedirectsThatKeepTheMethodOnlyFollowSafeOnes) {
  // A 307 on a POST is not followed, and its own status and body come back as the answer.
  Reply post = decode(request({{"url", server.url("/redirect/1?code=307")}, {"method", "POST"}}, Bytes{'x'}));
  EXPECT_EQ(post.meta["status"], 307);
  EXPECT_EQ(post.body, "moved");
  // The 308 hops are followed for HEAD, and 303 always continues as a GET.
  Reply head = decode(request({{"url", server.url("/redirect/2?code=308")}, {"method", "HEAD"}}));
  EXPECT_EQ(head.meta["status"], 200);
  Reply get_303 = get("/redirect/1?code=303");
  EXPECT_EQ(echoed(get_303)["method"], "GET");
  // Status 300 and a 302 without Location come back as ordinary answers.
  EXPECT_EQ(get("/redirect/1?code=300").meta["status"], 300);  // not a redirect that is followed
  Reply nowhere = get("/no-location");
  EXPECT_EQ(nowhere.meta["status"], 302);
  EXPECT_EQ(nowhere.body, "nowhere");
}

TEST_F(HttpRequest, GzipAnswersAreDecoded) {
  Reply reply = get("/gzip");
  // The body arrives decompressed and compares equal to the text that the server gzipped.
  EXPECT_EQ(reply.body, HttpTestServer::gzip_text());
}

TEST_F(HttpRequest, RepeatedAnswerHeadersAllCarryTheFirstValue) {
  Reply reply = get("/cookies");
  std::vector<Json> cookies;
  for (const auto& pair : reply.meta["headers"]) {
    if (pair[0] == "set-cookie") cookies.push_back(pair);
  }
  // The server sends Set-Cookie "a" and then "b"; the head lists two entries, and both carry "a".
  EXPECT_EQ(cookies, (std::vector<Json>{{"set-cookie", "a"}, {"set-cookie", "a"}}));

  Reply latin = get("/latin1-header");
  bool latin_seen = false, plain_seen = false;
  for (const auto& pair : latin.meta["headers"]) {
    latin_seen |= pair[0] == "x-latin";
    plain_seen |= pair[0] == "x-plain" && pair[1] == "ok";
  }
  // A header whose value is not ASCII is left out of the head, and the headers beside it remain.
  EXPECT_FALSE(latin_seen);
  EXPECT_TRUE(plain_seen);
}

TEST_F(HttpRequest, BodiesAboveTheCapFail) {
  // A body exactly at the cap passes; one byte more fails.
  EXPECT_EQ(get("/bytes/2000", {{"maxBytes", 2000}}).body.size(), 2000u);
  // The message states the cap in whole megabytes rounded down: 2000 / 1048576 gives 0, and
  // 3145728 / 1048576 gives 3.
  EXPECT_EQ(request({{"url", server.url("/bytes/2001")}, {"method", "GET"}, {"maxBytes", 2000}}).error,
            "Response is larger than 0 MB");
  EXPECT_EQ(request({{"url", server.url("/bytes/3145729")}, {"method", "GET"}, {"maxBytes", 3145728}}).error,
            "Response is larger than 3 MB");
  // A cap of zero still allows an empty body.
  EXPECT_EQ(get("/bytes/0", {{"maxBytes", 0}}).meta["status"], 200);
  EXPECT_EQ(request({{"url", server.url("/bytes/1")}, {"method", "GET"}, {"maxBytes", 0}}).error,
            "Response is larger than 0 MB");
  // The cap counts decoded bytes.
  EXPECT_EQ(request({{"url", server.url("/gzip")}, {"method", "GET"}, {"maxBytes", 1000}}).error,
            "Response is larger than 0 MB");
}

TEST_F(HttpRequest, TheDeadlineEndsTheCall) {
  // A timeout of 0 is raised to the 1000 ms minimum, and /slow never answers while the server is
  // running, so the deadline ends the call.
  Answer answer = request({{"url", server.url("/slow")}, {"method", "GET"}, {"timeoutMs", 0}});
  ASSERT_TRUE(answer.rejected());
  EXPECT_EQ(answer.error.rfind("Network error: ", 0), 0u) << answer.error;
}

TEST_F(HttpRequest, SchemeInCapitalsPassesAndIsUsedAsGiven) {
  // An upper-case scheme passes the http/https check and is requested as written.
  std::string url = "HTTP://127.0.0.1:" + std::to_string(server.port()) + "/echo";
  EXPECT_EQ(decode(request({{"url", url}, {"method", "GET"}})).meta["status"], 200);
}

TEST(HttpRequestChecks, RefusedBeforeAnythingIsSent) {
  FakeApp app;
  auto error = [&](const std::string& meta) {
    return call(app, "http_request", Bytes{}, {{"x-meta", percent_encode(meta)}}).error;
  };
  // All these fail on the meta alone, so the app needs no server; port 9 is never contacted.
  const std::string only = "Only http:// and https:// URLs are supported";
  EXPECT_EQ(error(R"({"url":"ftp://127.0.0.1/x","method":"GET"})"), only);
  EXPECT_EQ(error(R"({"url":"/relative","method":"GET"})"), only);
  EXPECT_EQ(error(R"({"url":"file:///etc/passwd","method":"GET"})"), only);
  EXPECT_EQ(error(R"({"url":"http://127.0.0.1:9/","method":"options"})"), "Unsupported HTTP method OPTIONS");
  EXPECT_EQ(error(R"({"url":"http://127.0.0.1:9/","method":"CONNECT"})"), "Unsupported HTTP method CONNECT");
  EXPECT_EQ(error(R"({"method":"GET"})"), "missing field `url`");
  // A field given twice is an error rather than a case of the last one winning.
  EXPECT_EQ(error(R"({"url":"http://a/","url":"http://b/","method":"GET"})"), "duplicate field `url`");
  EXPECT_EQ(error(R"({"url":"http://a/","method":"GET","timeoutMs":-1})"),
            "invalid value for field `timeoutMs`: expected a non-negative integer, got -1");
  EXPECT_EQ(error(R"({"url":"http://a/","method":"GET","headers":[["a"]]})"),
            R"(invalid type: expected a pair of two strings, got ["a"])");
  EXPECT_NE(error(R"({"url":"http://a/","method":"GET"} trailing)"), "");
  // A line break in a header value, or a space in a header name, is refused before sending.
  EXPECT_EQ(error(R"({"url":"http://a/","method":"GET","headers":[["X-A","1\r\nHost: evil"]]})"),
            "Invalid value for the HTTP header X-A");
  EXPECT_EQ(error(R"({"url":"http://a/","method":"GET","headers":[["Bad Name","1"]]})"),
            "Invalid HTTP header name: Bad Name");
  EXPECT_EQ(call(app, "http_request", Bytes{}).error, "Missing 'x-meta' header");
  // A header value that was not percent-encoded and holds non-ASCII bytes is treated as if the
  // header were absent.
  EXPECT_EQ(call(app, "http_request", Bytes{}, {{"x-meta", "{\"url\":\"caf\xC3\xA9\"}"}}).error,
            "Missing 'x-meta' header");
}

TEST(HttpRequestChecks, TimeOutAndCapDefaultsAndClamps) {
  struct Case {
    const char* extra;
    std::uint64_t timeout_ms;
    std::uint64_t max_bytes;
  };
  // Defaults are 60000 ms and 209715200 bytes (200 × 1048576); null counts as absent, the timeout
  // is clamped to the range 1000 to 600000 ms, the byte cap is not clamped, and unknown fields are
  // ignored.
  for (const Case& c : std::vector<Case>{{"", 60000, 209715200},
                                         {R"(,"timeoutMs":null,"maxBytes":null)", 60000, 209715200},
                                         {R"(,"timeoutMs":0,"maxBytes":0)", 1000, 0},
                                         {R"(,"timeoutMs":500)", 1000, 209715200},
                                         {R"(,"timeoutMs":3600000,"maxBytes":5)", 600000, 5},
                                         {R"(,"timeoutMs":2500,"unknown":[1])", 2500, 209715200}}) {
    auto meta = parse_http_meta(std::string(R"({"url":"http://a/","method":"GET")") + c.extra + "}");
    ASSERT_TRUE(meta) << c.extra << ": " << meta.error();
    EXPECT_EQ(meta->timeout_ms, c.timeout_ms) << c.extra;
    EXPECT_EQ(meta->max_bytes, c.max_bytes) << c.extra;
  }
}

TEST(HttpRequestChecks, ACertificateOutsideThePublicRootsIsRefused) {
  testing::TempHome home;
  std::string command =
      "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 "
      "-addext subjectAltName=IP:127.0.0.1 -keyout " +
      home.path("key.pem") + " -out " + home.path("cert.pem") + " 2>/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  HttpTestServer server(testing::read_text(home.path("key.pem")), testing::read_text(home.path("cert.pem")));
  FakeApp app;
  Json meta = {{"url", server.url("/echo")}, {"method", "GET"}};
  std::string error = call(app, "http_request", Bytes{}, {{"x-meta", percent_encode(meta.dump())}}).error;
  EXPECT_EQ(error.rfind("Network error: ", 0), 0u) << error;
  EXPECT_NE(error.find("certificate"), std::string::npos) << error;
}

TEST(HttpRequestChecks, TransportFailuresAreNetworkErrors) {
  // A port that was free a moment ago: nothing listens there.
  int probe = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t size = sizeof address;
  getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size);
  // Once the socket is closed nothing listens on that port, so the connection is refused.
  close(probe);
  FakeApp app;
  std::string meta = R"({"url":"http://127.0.0.1:)" + std::to_string(ntohs(address.sin_port)) + R"(/","method":"GET"})";
  std::string error = call(app, "http_request", Bytes{}, {{"x-meta", percent_encode(meta)}}).error;
  EXPECT_EQ(error.rfind("Network error: ", 0), 0u) << error;
}

}  // namespace
}  // namespace varnel
