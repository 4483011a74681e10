// The two custom schemes of the browser view: app:// serves the interface's files
// with the content security policy, ipc:// carries the command bridge.
#pragma once

#include <webkit2/webkit2.h>

namespace varnel {

class GtkShell;

void register_app_scheme(WebKitWebContext* context, GtkShell* shell);
void register_ipc_scheme(WebKitWebContext* context, GtkShell* shell);

}  // namespace varnel
