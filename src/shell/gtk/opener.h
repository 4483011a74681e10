// Handing links and files to the desktop: the default application for a link or
// a document, and the file manager for showing an item in its folder.
#pragma once

#include <gio/gio.h>

#include "lib/invoke.h"

namespace varnel {

// {url}: only mail, telephone and web links.
void open_url(Invoke& invoke);
// {path}: documents and folders; programs and launchers are refused.
void open_path(Invoke& invoke);
// {paths}: shown selected in the file manager, else their folders are opened.
void reveal_items_in_folder(GDBusConnection* session_bus, Invoke& invoke);

}  // namespace varnel
