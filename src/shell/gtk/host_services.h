// The shell's own services that the page calls as "plugin:<service>|<operation>":
// event listeners, dialogs, the opener, notifications and start at login.
#pragma once

#include "lib/invoke.h"

namespace varnel {

class GtkShell;

// Answers the invoke exactly once (main thread).
void handle_host_service(GtkShell& shell, Invoke& invoke);

}  // namespace varnel
