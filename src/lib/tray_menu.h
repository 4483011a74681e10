// What the tray shows: its icon's identity and the menu, and the events its icon reports.
#pragma once

#include <string>
#include <vector>

namespace varnel {

// One menu entry; an empty id marks a separator.
struct TrayMenuItem {
  std::string id;
  std::string label;
  bool is_separator() const { return id.empty(); }
};

struct TrayIconSpec {
  std::string id;
  std::string tooltip;
  std::vector<TrayMenuItem> menu;
  // The menu opens the platform's usual way (a right click), never on a left click.
  bool menu_on_left_click = false;
};

// The tray icon's own mouse events (the menu's items report through their ids).
enum class TrayIconEvent {
  LeftButtonDown,
  LeftButtonUp,
  RightButtonDown,
  RightButtonUp,
  MiddleButtonUp,
  DoubleClick,
  PointerEnter,
  PointerMove,
  PointerLeave,
};

// The tray of this program: id "varnel-tray", tooltip "Varnel" and its menu in order.
TrayIconSpec tray_icon_spec();

}  // namespace varnel
