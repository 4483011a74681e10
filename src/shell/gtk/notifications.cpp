/*
 * Turns both the page's Notification objects and the notification service's calls into desktop
 * notifications sent through the GApplication. enable_page_notifications grants the page's origin
 * in advance and hooks the view's show-notification and permission-request signals. Each page
 * notification is sent under the id from desktop_id, and when it closes that same id is withdrawn.
 * notification_service reports permission as granted, and for notify it sends one notification
 * under a fresh "service-N" id taken from a counter that lasts for the whole process.
 */
#include "shell/gtk/notifications.h"

#include <string>

namespace varnel {
namespace {

// Builds one GNotification, sends it under the given id and then drops the local reference. An
// empty body leaves the notification with no body. Sending again with an id that is already
// showing replaces the earlier notification.
void send_notification(GApplication* app, const std::string& id, const std::string& title, const std::string& body) {
  GNotification* notification = g_notification_new(title.c_str());
  if (!body.empty()) g_notification_set_body(notification, body.c_str());
  g_application_send_notification(app, id.c_str(), notification);
  g_object_unref(notification);
}

// A page notification's desktop id: its tag when it has one, so a newer one with the
// same tag replaces the older as on the web.
std::string desktop_id(WebKitNotification* notification) {
  // An empty tag counts as no tag. For example, tag "chat" gives "page-tag-chat", while an
  // untagged notification with engine id 7 gives "page-7".
  const gchar* tag = webkit_notification_get_tag(notification);
  if (tag && *tag) return std::string("page-tag-") + tag;
  return "page-" + std::to_string(webkit_notification_get_id(notification));
}

void on_page_notification_closed(WebKitNotification* notification, gpointer app) {
  // The id is computed again from the same notification, so the entry withdrawn is the one that
  // on_show_notification sent.
  g_application_withdraw_notification(G_APPLICATION(app), desktop_id(notification).c_str());
}

gboolean on_show_notification(WebKitWebView*, WebKitNotification* notification, gpointer app) {
  const gchar* title = webkit_notification_get_title(notification);
  const gchar* body = webkit_notification_get_body(notification);
  send_notification(G_APPLICATION(app), desktop_id(notification), title ? title : "", body ? body : "");
  g_signal_connect(notification, "closed", G_CALLBACK(on_page_notification_closed), app);
  return TRUE;  // shown here; the engine shows nothing of its own
}

// Only notification requests are allowed here; the page's origin was already granted in
// enable_page_notifications.
gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
  if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) {
    webkit_permission_request_allow(request);
    return TRUE;
  }
  return FALSE;  // everything else keeps the engine's default: denied
}

std::uint64_t next_notification_number() {
  // Numbers start at 1 and only rise, so service notifications never share an id and never replace
  // one another.
  static std::uint64_t number = 0;
  return ++number;
}

}  // namespace

void enable_page_notifications(GApplication* app, WebKitWebContext* context, WebKitWebView* view,
                               const char* page_origin) {
  WebKitSecurityOrigin* origin = webkit_security_origin_new_for_uri(page_origin);
  // The list holds this one origin as allowed, and nullptr is passed as the disallowed list.
  GList* allowed = g_list_append(nullptr, origin);
  webkit_web_context_initialize_notification_permissions(context, allowed, nullptr);
  g_list_free(allowed);
  webkit_security_origin_unref(origin);
  g_signal_connect(view, "show-notification", G_CALLBACK(on_show_notification), app);
  g_signal_connect(view, "permission-request", G_CALLBACK(on_permission_request), nullptr);
}

Answer notification_service(GApplication* app, const Invoke& invoke) {
  const std::string& name = invoke.name;
  // Both permission calls answer as granted without asking the user, which matches the up-front
  // grant.
  if (name == "plugin:notification|is_permission_granted") return Answer::value(true);
  if (name == "plugin:notification|request_permission") return Answer::value("granted");
  // notify: {options: {title, body}}
  const Json& args = std::get<Json>(invoke.payload);
  // Options are read from a nested "options" object or else from the top-level arguments; an
  // "options" value that is not an object falls back to the top level.
  const Json options = args.contains("options") && args["options"].is_object() ? args["options"] : args;
  auto text = [&](const char* key) {
    // A key that is missing or not a string reads as an empty string.
    return options.contains(key) && options[key].is_string() ? options[key].get<std::string>() : std::string();
  };
  std::string title = text("title");
  // A title is required; the body is optional.
  if (title.empty()) {
    return Answer::reject("invalid args `title` for command `" + name + "`: a notification needs a title");
  }
  send_notification(app, "service-" + std::to_string(next_notification_number()), title, text("body"));
  return Answer::null();
}

}  // namespace varnel
