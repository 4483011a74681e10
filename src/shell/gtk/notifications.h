// Desktop notifications: the page's own Notification objects and the
// notification service's calls both end up as GNotifications of the application.
#pragma once

#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include "lib/invoke.h"

namespace varnel {

// Grants the page's origin notifications up front and shows each one it creates.
void enable_page_notifications(GApplication* app, WebKitWebContext* context, WebKitWebView* view,
                               const char* page_origin);

// "plugin:notification|…": is_permission_granted, request_permission, notify.
Answer notification_service(GApplication* app, const Invoke& invoke);

}  // namespace varnel
