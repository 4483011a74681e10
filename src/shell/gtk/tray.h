// The icon in the notification area and its menu. With a StatusNotifier host on
// the session bus it is an application indicator; otherwise, and whenever that host
// goes away, an XEmbed status icon: a left click there reveals the window and a
// right click opens the menu.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <functional>
#include <memory>
#include <string>

#include "lib/invoke.h"
#include "lib/tray_menu.h"

namespace varnel {

struct TrayHandlers {
  std::function<void(const std::string& id)> menu_item_chosen;
  std::function<void(TrayIconEvent event)> icon_event;
};

// Removes the icon when destroyed.
class Tray {
 public:
  virtual ~Tray() = default;
};

// `icon` may be null (a generic icon is shown then); the tray keeps its own reference.
using TrayFactory =
    std::function<Result<std::unique_ptr<Tray>>(const TrayIconSpec& spec, GdkPixbuf* icon, TrayHandlers handlers)>;

Result<std::unique_ptr<Tray>> create_tray(const TrayIconSpec& spec, GdkPixbuf* icon, TrayHandlers handlers);

// Test builds replace how the tray is made, for instance to see start-up fail without one.
void replace_tray_factory(TrayFactory factory);

}  // namespace varnel
