// Stand-ins for the desktop's session-bus services, for the desktop tests: a
// StatusNotifier watcher with a host (the tray), a notification server and a file
// manager. Every call is written as one JSON line to the log named by argv[1];
// the line {"ready":true} follows once all three names are owned.
#include <gio/gio.h>

#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::json;

// Opened by main before the loop runs. Every callback that logs relies on it being set, because
// log_line writes to it without checking.
FILE* call_log = nullptr;
// Never shrinks and never deduplicates: an item registered twice is listed twice in
// RegisteredStatusNotifierItems.
std::vector<std::string> registered_items;  // registered StatusNotifier items as "<bus name><object path>"
// Handed out by Notify in call order, 1 for the first notification and 2 for the next.
// CloseNotification ignores the id it is given.
guint next_notification_id = 1;
// Counts name acquisitions; on_name logs readiness when the count reaches 3, one for each name
// requested in main.
int names_owned = 0;

// Flushes after each line so that a test reading the log while this process still runs sees whole
// lines.
void log_line(const Json& line) {
  std::fprintf(call_log, "%s\n", line.dump().c_str());
  std::fflush(call_log);
}

// GDBus checks incoming calls against these signatures, so on_method only receives argument tuples
// of the declared types. on_bus looks each interface up here by name.
constexpr const char* kIntrospection = R"(
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
  </interface>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
  </interface>
  <interface name="org.freedesktop.FileManager1">
    <method name="ShowItems"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
    <method name="ShowFolders"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
  </interface>
</node>)";

// The "&s" format borrows each string from the variant, so the copies into std::string must be
// made before the caller drops the array.
std::vector<std::string> strings_of(GVariant* array) {
  std::vector<std::string> out;
  GVariantIter iter;
  const gchar* text = nullptr;
  g_variant_iter_init(&iter, array);
  while (g_variant_iter_next(&iter, "&s", &text)) out.emplace_back(text);
  return out;
}

// Serves all three objects and branches on the method name alone, not the interface. Any name not
// matched here gets UnknownMethod.
void on_method(GDBusConnection* bus, const gchar* sender, const gchar* path, const gchar* interface,
               const gchar* method, GVariant* params, GDBusMethodInvocation* invocation, gpointer) {
  std::string name = method;
  if (name == "RegisterStatusNotifierItem") {
    const gchar* service = nullptr;
    g_variant_get(params, "(&s)", &service);
    // Items name either a bus name or their object path on the caller's connection.
    std::string item = service[0] == '/' ? std::string(sender) + service : service;
    // The resolved form is stored and signalled, while the log keeps the argument as sent. For
    // example, "/Item" sent from ":1.5" is stored as ":1.5/Item".
    registered_items.push_back(item);
    log_line({{"call", name}, {"sender", sender}, {"item", service}});
    // Emitted on the watcher's own path and interface with no destination, so every listener on
    // the bus receives it.
    g_dbus_connection_emit_signal(bus, nullptr, path, interface, "StatusNotifierItemRegistered",
                                  g_variant_new("(s)", item.c_str()), nullptr);
    g_dbus_method_invocation_return_value(invocation, nullptr);
  } else if (name == "RegisterStatusNotifierHost" || name == "CloseNotification") {
    g_dbus_method_invocation_return_value(invocation, nullptr);
  } else if (name == "Notify") {
    const gchar *app, *icon, *summary, *body;
    guint32 replaces;
    GVariant *actions, *hints;
    gint32 timeout;
    // The @ conversions hand back new references to the actions and hints, which is why both are
    // unreffed right after logging.
    g_variant_get(params, "(&su&s&s&s@as@a{sv}i)", &app, &replaces, &icon, &summary, &body, &actions, &hints, &timeout);
    log_line({{"call", name}, {"app", app}, {"summary", summary}, {"body", body}});
    g_variant_unref(actions);
    g_variant_unref(hints);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", next_notification_id++));
  } else if (name == "GetCapabilities") {
    // The ^as conversion takes a NULL-terminated array of C strings.
    const gchar* caps[] = {"body", "actions", nullptr};
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", caps));
  } else if (name == "GetServerInformation") {
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(ssss)", "fake", "varnel-tests", "1", "1.2"));
  } else if (name == "ShowItems" || name == "ShowFolders") {
    // Only the URI list, the first argument, is logged; the startup id that follows it is ignored.
    GVariant* uris = g_variant_get_child_value(params, 0);
    log_line({{"call", name}, {"uris", strings_of(uris)}});
    g_variant_unref(uris);
    g_dbus_method_invocation_return_value(invocation, nullptr);
  } else {
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod", method);
  }
}

// Only the watcher interface declares properties, so its three names are the only ones that reach
// here. Any name other than the two checked first gets the item list.
GVariant* on_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* property, GError**,
                      gpointer) {
  std::string name = property;
  // A host is always reported, so a client that asks sees the notification area as ready.
  if (name == "IsStatusNotifierHostRegistered") return g_variant_new_boolean(TRUE);
  if (name == "ProtocolVersion") return g_variant_new_int32(0);
  GVariantBuilder items;
  g_variant_builder_init(&items, G_VARIANT_TYPE("as"));
  for (const auto& item : registered_items) g_variant_builder_add(&items, "s", item.c_str());
  return g_variant_builder_end(&items);
}

// With no set_property handler, the properties stay read-only, matching the access declared in the
// introspection.
const GDBusInterfaceVTable kVTable = {on_method, on_property, nullptr, {}};

// Passed as the bus-acquired handler for the first name only, so the three objects are exported
// once. The parsed introspection arrives as user data.
void on_bus(GDBusConnection* bus, const gchar*, gpointer data) {
  auto* info = static_cast<GDBusNodeInfo*>(data);
  const std::pair<const char*, const char*> objects[] = {
      {"/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher"},
      {"/org/freedesktop/Notifications", "org.freedesktop.Notifications"},
      {"/org/freedesktop/FileManager1", "org.freedesktop.FileManager1"},
  };
  for (const auto& [object, interface] : objects) {
    g_dbus_connection_register_object(bus, object, g_dbus_node_info_lookup_interface(info, interface), &kVTable,
                                      nullptr, nullptr, nullptr);
  }
}

void on_name(GDBusConnection*, const gchar*, gpointer) {
  if (++names_owned == 3) log_line({{"ready", true}});
}

// A name that cannot be owned, for instance because another watcher already holds it, is reported
// here and ends the process with status 1.
void on_name_lost(GDBusConnection*, const gchar* name, gpointer) {
  std::fprintf(stderr, "fake desktop services: could not own %s\n", name);
  std::exit(1);
}

}  // namespace

// Exits with 2 on wrong usage and 1 if the log cannot be opened; otherwise it serves until the
// loop ends.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s LOG-FILE\n", argv[0]);
    return 2;
  }
  // Appends, so lines from earlier runs that share the file are kept.
  call_log = std::fopen(argv[1], "a");
  if (!call_log) return 1;
  // Parse errors are not collected, and the node info is never freed, so it lives as long as the
  // process.
  GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  const char* names[] = {"org.kde.StatusNotifierWatcher", "org.freedesktop.Notifications",
                         "org.freedesktop.FileManager1"};
  // Only the first request passes on_bus. The requests share the one session connection, so a
  // single registration serves all three names.
  bool first = true;
  for (const char* name : names) {
    g_bus_own_name(G_BUS_TYPE_SESSION, name, G_BUS_NAME_OWNER_FLAGS_NONE, first ? on_bus : nullptr, on_name,
                   on_name_lost, info, nullptr);
    first = false;
  }
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_main_loop_run(loop);  // ends with the session bus
  return 0;
}
