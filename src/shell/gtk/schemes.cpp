/*
 * Serves the web view's two custom schemes. An app request is answered from the embedded interface
 * asset table, with a content type picked by file suffix and with the shell's content security
 * policy. An ipc request must come from kAppOrigin and use POST. It becomes an Invoke holding the
 * percent-decoded command name, the request headers, and a JSON or raw-byte payload. That Invoke
 * goes to host services for "plugin:" names and to invoke_dispatch for all other names. Every
 * response is built by finish, and the Invoke's resolver always runs answer on the main thread.
 */
#include "shell/gtk/schemes.h"

#include <libsoup/soup.h>

#include <cstring>

#include "lib/dispatch.h"
#include "platform/resources.h"
#include "shell/gtk/gtk_shell.h"
#include "shell/gtk/host_services.h"

namespace varnel {

void run_on_main_thread(std::function<void()> fn);  // gtk_shell.cpp

namespace {

// The only origin that may call ipc commands, and the origin named in the CORS header of every ipc
// answer.
constexpr const char* kAppOrigin = "app://localhost";

// Suffixes are matched case-sensitively. An unknown suffix such as ".txt" is served as
// octet-stream, the same result as ".bcmap".
const char* content_type_for(const std::string& path) {
  auto ends = [&](const char* suffix) { return g_str_has_suffix(path.c_str(), suffix); };
  if (ends(".html")) return "text/html; charset=utf-8";
  if (ends(".js") || ends(".mjs")) return "text/javascript; charset=utf-8";
  if (ends(".css")) return "text/css; charset=utf-8";
  if (ends(".svg")) return "image/svg+xml";
  if (ends(".png")) return "image/png";
  if (ends(".json") || ends(".map")) return "application/json";
  if (ends(".wasm")) return "application/wasm";
  if (ends(".woff2")) return "font/woff2";
  if (ends(".bcmap")) return "application/octet-stream";
  return "application/octet-stream";
}

// Streams the body from memory with its exact length. The caller keeps its own reference to body
// and releases it afterwards.
void finish(WebKitURISchemeRequest* request, guint status, const char* content_type, GBytes* body,
            const std::vector<std::pair<const char*, std::string>>& extra_headers) {
  GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(body)));
  webkit_uri_scheme_response_set_status(response, status, nullptr);
  webkit_uri_scheme_response_set_content_type(response, content_type);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // With explicit headers the engine only sees a Content-Type given among them.
  soup_message_headers_replace(headers, "Content-Type", content_type);
  // Replacing means that a repeated name keeps its last value, and an extra header could also
  // override Content-Type.
  for (const auto& [name, value] : extra_headers) soup_message_headers_replace(headers, name, value.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response);
  // The local references are dropped once the request has been finished.
  g_object_unref(response);
  g_object_unref(stream);
}

// --- app://localhost: the interface's files out of the asset table ---

void handle_app_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* shell = static_cast<GtkShell*>(data);
  std::string path = webkit_uri_scheme_request_get_path(request);
  // Only an empty path or "/" maps to the index; a path such as "/docs/" is looked up exactly as
  // given.
  if (path.empty() || path == "/") path = "/index.html";
  auto asset = lookup_interface_asset(path);
  if (!asset) {
    static const char kMissing[] = "Not found";
    // The static text needs no free function.
    GBytes* body = g_bytes_new_static(kMissing, sizeof kMissing - 1);
    finish(request, 404, "text/plain; charset=utf-8", body, {});
    g_bytes_unref(body);
    return;
  }
  // The asset moves to the heap. The GBytes deletes it when its last reference drops, so the data
  // stays valid while the engine reads the stream.
  auto* owned = new Bytes(std::move(*asset));
  GBytes* body = g_bytes_new_with_free_func(owned->data(), owned->size(),
                                            [](gpointer p) { delete static_cast<Bytes*>(p); }, owned);
  finish(request, 200, content_type_for(path), body,
         {{"Content-Security-Policy", shell->context().content_security_policy}, {"Cache-Control", "no-cache"}});
  g_bytes_unref(body);
}

// --- ipc://localhost/<command>: the command bridge ---

void answer(WebKitURISchemeRequest* request, Answer result) {
  const std::vector<std::pair<const char*, std::string>> cors = {
      {"Access-Control-Allow-Origin", kAppOrigin},
      {"Access-Control-Expose-Headers", "Content-Type"},
  };
  GBytes* body = nullptr;
  guint status = 200;
  const char* type = "application/json";
  switch (result.kind) {
    case Answer::Kind::JsonValue: {
      // The JSON is dumped compactly. Invalid UTF-8 in strings is replaced rather than thrown, so
      // the answer can always be sent.
      auto* text = new std::string(result.json.dump(-1, ' ', false, Json::error_handler_t::replace));
      body = g_bytes_new_with_free_func(text->data(), text->size(),
                                        [](gpointer p) { delete static_cast<std::string*>(p); }, text);
      break;
    }
    case Answer::Kind::RawBytes: {
      auto* bytes = new Bytes(std::move(result.bytes));
      body = g_bytes_new_with_free_func(bytes->data(), bytes->size(),
                                        [](gpointer p) { delete static_cast<Bytes*>(p); }, bytes);
      // Raw byte answers go out untyped for the page to interpret.
      type = "application/octet-stream";
      break;
    }
    case Answer::Kind::Rejection: {
      // A 4xx answer keeps the text; the engine's own error path would lose it.
      auto* text = new std::string(sanitize_utf8(result.error));
      body = g_bytes_new_with_free_func(text->data(), text->size(),
                                        [](gpointer p) { delete static_cast<std::string*>(p); }, text);
      // A rejection is sent as a 400 with a plain-text body.
      status = 400;
      type = "text/plain; charset=utf-8";
      break;
    }
  }
  finish(request, status, type, body, cors);
  g_bytes_unref(body);
}

// Reads in 1 MiB chunks until a read comes up short. A 2.5 MiB body takes three reads; a body of
// exactly 1 MiB takes a second read that returns 0. A read error stops with whatever was read so
// far.
Bytes read_body(WebKitURISchemeRequest* request) {
  Bytes body;
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  if (!stream) return body;
  constexpr gsize kChunk = 1 << 20;
  for (;;) {
    std::size_t used = body.size();
    body.resize(used + kChunk);
    gsize got = 0;
    gboolean ok = g_input_stream_read_all(stream, body.data() + used, kChunk, &got, nullptr, nullptr);
    body.resize(used + got);
    if (!ok || got < kChunk) break;
  }
  g_object_unref(stream);
  return body;
}

// Copies every header in order, and a null value becomes an empty string.
Headers read_headers(SoupMessageHeaders* soup_headers) {
  Headers headers;
  if (!soup_headers) return headers;
  soup_message_headers_foreach(
      soup_headers,
      [](const char* name, const char* value, gpointer out) {
        static_cast<Headers*>(out)->emplace_back(name, value ? value : "");
      },
      &headers);
  return headers;
}

void handle_ipc_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* shell = static_cast<GtkShell*>(data);
  SoupMessageHeaders* soup_headers = webkit_uri_scheme_request_get_http_headers(request);
  const char* origin = soup_headers ? soup_message_headers_get_one(soup_headers, "Origin") : nullptr;
  // Only the program's own page may call commands.
  if (!origin || std::strcmp(origin, kAppOrigin) != 0) {
    answer(request, Answer::reject("Calls are accepted only from the program's own page"));
    return;
  }
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  if (!method || std::strcmp(method, "POST") != 0) {
    answer(request, Answer::reject("Commands are called with POST"));
    return;
  }

  std::string path = webkit_uri_scheme_request_get_path(request);
  // Drops one leading slash and percent-decodes the rest, so "/plugin%3Aopener%7Copen_url" becomes
  // "plugin:opener|open_url". An invalid escape yields null and an empty name, which later fails
  // as an unknown command.
  gchar* unescaped = g_uri_unescape_string(path.c_str() + (path.starts_with("/") ? 1 : 0), nullptr);
  std::string name = unescaped ? unescaped : "";
  g_free(unescaped);

  Invoke invoke;
  invoke.name = name;
  invoke.headers = read_headers(soup_headers);
  Bytes body = read_body(request);
  // libsoup returns the media type without parameters, so "application/json; charset=utf-8" also
  // matches.
  const char* type = soup_headers ? soup_message_headers_get_content_type(soup_headers, nullptr) : nullptr;
  if (type && std::strcmp(type, "application/json") == 0) {
    try {
      // An empty JSON body becomes an empty object, so handlers always receive an object to read.
      invoke.payload = body.empty() ? Json::object() : Json::parse(body.begin(), body.end());
    } catch (const std::exception& e) {
      answer(request, Answer::reject("The arguments of " + name + " are not valid JSON: " + json_reader_message(e)));
      return;
    }
  } else {
    // Any other content type keeps the body as raw bytes.
    invoke.payload = std::move(body);
  }

  // This extra reference keeps the request alive until the resolver answers; it is released on the
  // main thread after answer.
  g_object_ref(request);
  invoke.resolver = Resolver([request](Answer result) {
    // Requests are finished on the main loop only, whichever thread answered.
    auto shared = std::make_shared<Answer>(std::move(result));
    run_on_main_thread([request, shared] {
      answer(request, std::move(*shared));
      g_object_unref(request);
    });
  });

  // "plugin:" names always go to host services and never reach invoke_dispatch.
  if (name.starts_with("plugin:")) {
    handle_host_service(*shell, invoke);
    return;
  }
  // A false result means no command matched, and the invoke is answered here.
  if (!invoke_dispatch(*shell, invoke)) {
    invoke.resolver.resolve(Answer::reject("Unknown command " + name));
  }
}

}  // namespace

void register_app_scheme(WebKitWebContext* context, GtkShell* shell) {
  // No destroy function is given, so the shell must outlive the web context.
  webkit_web_context_register_uri_scheme(context, "app", handle_app_request, shell, nullptr);
}

void register_ipc_scheme(WebKitWebContext* context, GtkShell* shell) {
  webkit_web_context_register_uri_scheme(context, "ipc", handle_ipc_request, shell, nullptr);
}

}  // namespace varnel
