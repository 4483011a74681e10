// The native file dialogs the page opens: open (files or a folder) and save.
#pragma once

#include <gtk/gtk.h>

#include "lib/invoke.h"

namespace varnel {

// Each answers the invoke once, when the user has chosen: the path (a list when
// several files may be chosen), or null when the dialog was cancelled.
void show_open_dialog(GtkWindow* parent, Invoke& invoke);
void show_save_dialog(GtkWindow* parent, Invoke& invoke);

}  // namespace varnel
