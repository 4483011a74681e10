/*
 * Hands links, files and folders to the desktop's default handlers and answers each invoke once a
 * launch has started or failed. open_url and open_path check their arguments, refuse a "with"
 * program, apply the rules from opener_rules, and then call launch_default. launch_default carries
 * the resolver in a heap Launch to on_launched. reveal_items_in_folder gathers item URIs and their
 * distinct parent folders, then asks the file manager over D-Bus to show the items. If that call
 * fails, or there is no bus, it opens the folders instead. Launch and Reveal pass as raw pointers
 * into the async callbacks, which take them back into unique_ptr.
 */
#include "shell/gtk/opener.h"

#include <gdk/gdk.h>

#include <set>
#include <string>
#include <vector>

#include "lib/args.h"
#include "services/opener_rules.h"

namespace varnel {
namespace {

// A launch in flight: the invoke's resolver and what to name in a failure.
struct Launch {
  Resolver resolver;
  // Used only in the failure text: a URL, a path, or "the folder".
  std::string what;
};

// Returns a new reference that the caller must release. It returns null when there is no default
// display, and the launch still goes ahead with no context.
GAppLaunchContext* launch_context() {
  GdkDisplay* display = gdk_display_get_default();
  return display ? G_APP_LAUNCH_CONTEXT(gdk_display_get_app_launch_context(display)) : nullptr;
}

void on_launched(GObject*, GAsyncResult* result, gpointer data) {
  // Taking back ownership here frees the Launch on both the success and the failure path, and the
  // resolver is answered exactly once.
  std::unique_ptr<Launch> launch(static_cast<Launch*>(data));
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri_finish(result, &error)) {
    launch->resolver.resolve(Answer::null());
    return;
  }
  // For example, a failed folder launch gives "Could not open the folder: " followed by GIO's
  // message.
  launch->resolver.resolve(Answer::reject("Could not open " + launch->what + ": " + error->message));
  g_error_free(error);
}

// Starts the default application for the URI; the resolver answers when it has started.
void launch_default(const std::string& uri, Resolver resolver, std::string what) {
  GAppLaunchContext* context = launch_context();
  g_app_info_launch_default_for_uri_async(uri.c_str(), context, nullptr, on_launched,
                                          new Launch{std::move(resolver), std::move(what)});
  // The context is released as soon as the async launch has been started.
  if (context) g_object_unref(context);
}

// The page names no program of its own choosing.
std::optional<std::string> refuse_named_program(const Invoke& invoke) {
  const Json& args = std::get<Json>(invoke.payload);
  auto with = args.find("with");
  // Any "with" value other than null is refused, even an empty string. An absent "with" or a null
  // one passes.
  if (with != args.end() && !with->is_null()) return "Opening with a named program is not allowed";
  return std::nullopt;
}

std::string uri_for_path(GFile* file) {
  gchar* uri = g_file_get_uri(file);
  std::string out = uri;
  g_free(uri);
  return out;
}

// Passed to open_path_refusal so that the rules can ask GIO whether one content type is a subtype
// of another.
bool content_type_is_a(const std::string& type, const std::string& family) {
  return g_content_type_is_a(type.c_str(), family.c_str());
}

// --- reveal ---

struct Reveal {
  Resolver resolver;
  // Distinct parent folder URIs, kept in first-seen order.
  std::vector<std::string> folder_uris;  // opened instead when no file manager answers
};

// Requires folder_uris to be non-empty. Both callers guarantee this, because each reveal has at
// least one path and the first path always adds its folder.
void open_folders(std::unique_ptr<Reveal> reveal) {
  // One folder per distinct parent; the answer follows the first launch.
  const std::string first = reveal->folder_uris.front();
  GAppLaunchContext* context = launch_context();
  // Folders after the first are launched synchronously and their errors are ignored. For items in
  // two folders A and B, B is opened without waiting and A's launch answers the invoke.
  for (std::size_t i = 1; i < reveal->folder_uris.size(); ++i) {
    g_app_info_launch_default_for_uri(reveal->folder_uris[i].c_str(), context, nullptr);
  }
  if (context) g_object_unref(context);
  launch_default(first, reveal->resolver, "the folder");
}

void on_show_items(GObject* bus, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Reveal> reveal(static_cast<Reveal*>(data));
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
  // A reply with any content counts as success.
  if (reply) {
    g_variant_unref(reply);
    reveal->resolver.resolve(Answer::null());
    return;
  }
  // Any D-Bus error leads to the folder fallback, not only a missing service.
  g_error_free(error);  // no file manager offers the interface: open the folders instead
  open_folders(std::move(reveal));
}

}  // namespace

void open_url(Invoke& invoke) {
  Args args(invoke.name, invoke.payload);
  auto url = args.text("url");
  if (!url) return invoke.resolver.resolve(Answer::reject(url.error()));
  if (auto refusal = refuse_named_program(invoke)) return invoke.resolver.resolve(Answer::reject(*refusal));
  // The allowed schemes are decided by url_may_be_opened.
  if (!url_may_be_opened(*url)) {
    return invoke.resolver.resolve(Answer::reject("Only mailto:, tel:, http:// and https:// links can be opened"));
  }
  // The URL serves both as the launch target and as the name in a failure message.
  launch_default(*url, invoke.resolver, *url);
}

void open_path(Invoke& invoke) {
  Args args(invoke.name, invoke.payload);
  auto path = args.text("path");
  if (!path) return invoke.resolver.resolve(Answer::reject(path.error()));
  if (auto refusal = refuse_named_program(invoke)) return invoke.resolver.resolve(Answer::reject(*refusal));

  GFile* file = g_file_new_for_path(path->c_str());
  GError* error = nullptr;
  // With no flags the query follows symbolic links, so a link is judged by what it points to.
  GFileInfo* info = g_file_query_info(
      file, G_FILE_ATTRIBUTE_STANDARD_TYPE "," G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE "," G_FILE_ATTRIBUTE_UNIX_MODE,
      G_FILE_QUERY_INFO_NONE, nullptr, &error);
  if (!info) {
    // A missing path gets a short message; any other error includes GIO's text.
    std::string message = error->code == G_IO_ERROR_NOT_FOUND ? "No such file or folder: " + *path
                                                                : "Could not open " + *path + ": " + error->message;
    g_error_free(error);
    g_object_unref(file);
    return invoke.resolver.resolve(Answer::reject(message));
  }
  PathToOpen target;
  target.path = *path;
  GFileType type = g_file_info_get_file_type(info);
  target.is_directory = type == G_FILE_TYPE_DIRECTORY;
  target.is_regular_file = type == G_FILE_TYPE_REGULAR;
  // Any one of the owner, group or other execute bits counts. For example, mode 0644 gives false
  // and 0744 gives true.
  target.has_execute_bit = (g_file_info_get_attribute_uint32(info, G_FILE_ATTRIBUTE_UNIX_MODE) & 0111) != 0;
  const char* content_type = g_file_info_get_content_type(info);
  // A file with no known content type is treated as octet-stream by the rules.
  target.content_type = content_type ? content_type : "application/octet-stream";
  g_object_unref(info);
  // The URI is read before the GFile is released.
  std::string uri = uri_for_path(file);
  g_object_unref(file);

  if (auto refusal = open_path_refusal(target, content_type_is_a)) {
    return invoke.resolver.resolve(Answer::reject(*refusal));
  }
  launch_default(uri, invoke.resolver, *path);
}

void reveal_items_in_folder(GDBusConnection* session_bus, Invoke& invoke) {
  Args args(invoke.name, invoke.payload);
  auto paths = args.text_list("paths");
  if (!paths) return invoke.resolver.resolve(Answer::reject(paths.error()));
  // An empty list is answered with null and nothing is opened.
  if (paths->empty()) return invoke.resolver.resolve(Answer::null());

  auto reveal = std::make_unique<Reveal>();
  reveal->resolver = invoke.resolver;
  GVariantBuilder uris;
  g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
  std::set<std::string> seen_folders;
  for (const auto& path : *paths) {
    GFile* file = g_file_new_for_path(path.c_str());
    // A single missing path rejects the whole call before anything is launched. Clearing the
    // builder frees the URIs already added.
    if (!g_file_query_exists(file, nullptr)) {
      g_object_unref(file);
      g_variant_builder_clear(&uris);
      return invoke.resolver.resolve(Answer::reject("No such file or folder: " + path));
    }
    g_variant_builder_add(&uris, "s", uri_for_path(file).c_str());
    GFile* parent = g_file_get_parent(file);
    // A path with no parent, such as the root, uses itself as its folder.
    std::string folder = uri_for_path(parent ? parent : file);
    // The set removes duplicate folders, while the vector keeps the order of first appearance for
    // open_folders.
    if (seen_folders.insert(folder).second) reveal->folder_uris.push_back(folder);
    if (parent) g_object_unref(parent);
    g_object_unref(file);
  }
  // With no session bus, the folders are opened directly.
  if (!session_bus) {
    g_variant_builder_clear(&uris);
    return open_folders(std::move(reveal));
  }
  // ShowItems receives the item URI array and an empty startup id, with the default timeout.
  // release() hands the Reveal to on_show_items, which owns it from then on.
  g_dbus_connection_call(session_bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                         "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(ass)", &uris, ""), nullptr,
                         G_DBUS_CALL_FLAGS_NONE, -1, nullptr, on_show_items, reveal.release());
}

}  // namespace varnel
