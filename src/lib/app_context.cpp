/*
 * Fills an AppContext from the version constants, fixed text and the packaged icon. The window
 * settings keep WindowConfig's defaults.
 */
#include "lib/app_context.h"

#include "lib/version.h"
#include "platform/resources.h"

namespace varnel {

// Scripts come only from the app's own origin. Only style-src admits 'unsafe-inline', and
// object-src 'none' blocks embedded objects.
std::string content_security_policy() {
  return "default-src 'self'; "
         "img-src 'self' blob: data:; "
         "style-src 'self' 'unsafe-inline'; "
         "script-src 'self'; "
         "connect-src 'self' ipc: ipc://localhost blob: data:; "
         "font-src 'self' data:; "
         "worker-src 'self' blob:; "
         "object-src 'none'; "
         "frame-src 'self' blob:";
}

// Nothing here can fail. Even a missing icon yields a complete context.
AppContext build_app_context() {
  AppContext context;
  context.product_name = kProductName;
  context.version = kVersion;
  context.identifier = kIdentifier;
  context.package_name = kPackageName;
  context.description = "Varnel \u2014 precision print layouts for magnets, buttons, stickers and labels";
  context.content_security_policy = content_security_policy();
  context.host_services = {"single-instance", "dialog", "opener", "notification", "autostart"};
  context.autostart_arguments = {"--background"};
  // A missing or unreadable icon only leaves the window without one.
  context.default_window_icon = load_default_window_icon();
  return context;
}

}  // namespace varnel
