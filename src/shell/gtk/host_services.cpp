/*
 * Routes each command the page sends to a host service by its exact name. Names outside a fixed
 * table are refused, as are payloads that are not JSON. The table is built once, on first use, and
 * maps names to operations that answer through the invoke's resolver. Event, notification and
 * autostart commands answer before returning, while dialogs and openers may answer later. Event
 * commands go to the shell's EventHub and emit.
 */
#include "shell/gtk/host_services.h"

#include <functional>
#include <map>

#include "lib/args.h"
#include "shell/gtk/autostart.h"
#include "shell/gtk/dialogs.h"
#include "shell/gtk/gtk_shell.h"
#include "shell/gtk/notifications.h"
#include "shell/gtk/opener.h"

namespace varnel {
namespace {

Answer event_listen(GtkShell& shell, const Invoke& invoke) {
  Args args(invoke.name, invoke.payload);
  VARNEL_TRY(event, args.text("event"));
  VARNEL_TRY(handler, args.unsigned_integer("handler"));
  // Answers the value the hub's listen returns for this event and handler.
  return Answer::value(shell.events().listen(event, handler));
}

Answer event_unlisten(GtkShell& shell, const Invoke& invoke) {
  Args args(invoke.name, invoke.payload);
  VARNEL_TRY(event, args.text("event"));
  VARNEL_TRY(event_id, args.unsigned_integer("eventId"));
  shell.events().unlisten(event, static_cast<std::uint32_t>(event_id));
  return Answer::null();
}

Answer event_emit(GtkShell& shell, const Invoke& invoke) {
  Args args(invoke.name, invoke.payload);
  VARNEL_TRY(event, args.text("event"));
  const Json& body = std::get<Json>(invoke.payload);
  // A missing payload key is emitted as null.
  shell.emit(event, body.contains("payload") ? body["payload"] : Json(nullptr));
  return Answer::null();
}

// An operation answers through the invoke's resolver, at once or when its work is done.
using Operation = std::function<void(GtkShell&, Invoke&)>;

Operation at_once(std::function<Answer(GtkShell&, const Invoke&)> operation) {
  // The wrapped function's answer is resolved before the operation returns.
  return [operation = std::move(operation)](GtkShell& shell, Invoke& invoke) {
    invoke.resolver.resolve(operation(shell, invoke));
  };
}

// The operations the page is granted, and nothing else.
const std::map<std::string, Operation>& granted_operations() {
  // Built on the first call by a lambda that runs once. C++ initializes this static only once,
  // even across threads.
  static const std::map<std::string, Operation> operations = [] {
    std::map<std::string, Operation> ops;
    ops["plugin:event|listen"] = at_once(event_listen);
    ops["plugin:event|unlisten"] = at_once(event_unlisten);
    ops["plugin:event|emit"] = at_once(event_emit);
    // emit_to is handled exactly like emit, and no target is read.
    ops["plugin:event|emit_to"] = at_once(event_emit);
    ops["plugin:dialog|open"] = [](GtkShell& shell, Invoke& invoke) { show_open_dialog(shell.main_window(), invoke); };
    ops["plugin:dialog|save"] = [](GtkShell& shell, Invoke& invoke) { show_save_dialog(shell.main_window(), invoke); };
    ops["plugin:opener|open_url"] = [](GtkShell&, Invoke& invoke) { open_url(invoke); };
    ops["plugin:opener|open_path"] = [](GtkShell&, Invoke& invoke) { open_path(invoke); };
    ops["plugin:opener|reveal_item_in_dir"] = [](GtkShell& shell, Invoke& invoke) {
      reveal_items_in_folder(shell.session_bus(), invoke);
    };
    // The three notification names share one operation and reach notification_service with the
    // invoke unchanged.
    auto notification = at_once([](GtkShell& shell, const Invoke& invoke) {
      return notification_service(G_APPLICATION(shell.application()), invoke);
    });
    ops["plugin:notification|is_permission_granted"] = notification;
    ops["plugin:notification|request_permission"] = notification;
    ops["plugin:notification|notify"] = notification;
    // autostart_service switches on the name itself; the launch arguments come from the app
    // context.
    auto autostart = at_once([](GtkShell& shell, const Invoke& invoke) {
      return autostart_service(invoke, shell.context().autostart_arguments);
    });
    ops["plugin:autostart|is_enabled"] = autostart;
    ops["plugin:autostart|enable"] = autostart;
    ops["plugin:autostart|disable"] = autostart;
    return ops;
  }();
  return operations;
}

}  // namespace

void handle_host_service(GtkShell& shell, Invoke& invoke) {
  const std::string& name = invoke.name;
  auto operation = granted_operations().find(name);
  if (operation == granted_operations().end()) {
    // Example: "plugin:fs|read" is not in the table, so it is answered "plugin:fs|read is not
    // allowed".
    invoke.resolver.resolve(Answer::reject(name + " is not allowed"));
    return;
  }
  // The name check comes first, so an unknown name is refused whatever its payload.
  if (!invoke.has_json()) {
    invoke.resolver.resolve(Answer::reject("Expected JSON arguments for " + name));
    return;
  }
  operation->second(shell, invoke);
}

}  // namespace varnel
