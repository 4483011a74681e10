#include "shell/gtk/host_services.h"

#include <set>

#include "lib/args.h"
#include "shell/gtk/gtk_shell.h"

namespace varnel {
namespace {

// The operations the page is granted; everything else is refused.
const std::set<std::string>& granted_operations() {
  static const std::set<std::string> granted = {
      "plugin:event|listen",          "plugin:event|unlisten",          "plugin:event|emit",
      "plugin:event|emit_to",         "plugin:dialog|open",             "plugin:dialog|save",
      "plugin:dialog|message",        "plugin:opener|open_url",         "plugin:opener|open_path",
      "plugin:opener|reveal_item_in_dir", "plugin:notification|is_permission_granted",
      "plugin:notification|request_permission", "plugin:notification|notify",
      "plugin:autostart|is_enabled",  "plugin:autostart|enable",        "plugin:autostart|disable",
  };
  return granted;
}

Answer event_listen(GtkShell& shell, const Invoke& invoke) {
  Args args(invoke.name, invoke.payload);
  VARNEL_TRY(event, args.text("event"));
  VARNEL_TRY(handler, args.unsigned_integer("handler"));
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
  shell.emit(event, body.contains("payload") ? body["payload"] : Json(nullptr));
  return Answer::null();
}

}  // namespace

void handle_host_service(GtkShell& shell, Invoke& invoke) {
  const std::string& name = invoke.name;
  if (!granted_operations().count(name)) {
    invoke.resolver.resolve(Answer::reject(name + " is not allowed"));
    return;
  }
  if (!invoke.has_json()) {
    invoke.resolver.resolve(Answer::reject("Expected JSON arguments for " + name));
    return;
  }
  Answer result;
  if (name == "plugin:event|listen") {
    result = event_listen(shell, invoke);
  } else if (name == "plugin:event|unlisten") {
    result = event_unlisten(shell, invoke);
  } else if (name == "plugin:event|emit" || name == "plugin:event|emit_to") {
    result = event_emit(shell, invoke);
  } else {
    result = Answer::reject("The host service " + name + " is not available in this build yet");
  }
  invoke.resolver.resolve(std::move(result));
}

}  // namespace varnel
