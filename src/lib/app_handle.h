// What commands and handlers may ask of the running shell. The GTK shell
// implements it; tests use a fake. Keeps the commands plain functions.
#pragma once

#include <functional>
#include <string>

#include "lib/invoke.h"
#include "lib/tray_menu.h"
#include "state/app_state.h"

namespace varnel {

class AppHandle {
 public:
  virtual ~AppHandle() = default;

  virtual AppState& state() = 0;

  // Sends an event to every listener in the page, in the order of the calls.
  // Callable from any thread; false once the application can no longer deliver events.
  virtual bool emit(const std::string& event, const Json& payload) = 0;

  // Runs blocking work (files, network, printing) off the main thread.
  virtual void run_blocking(std::function<void()> job) = 0;

  // Leaves the event loop; the process ends with this code.
  virtual void request_exit(int code) = 0;

  // Window "main": un-minimise, show and focus it; each step's failure is ignored.
  virtual void reveal_main_window() = 0;
  virtual void hide_main_window() = 0;

  // Puts the icon and its menu into the notification area; chosen items and icon
  // clicks arrive at on_tray_menu_event and on_tray_icon_event. Fails when no tray
  // icon can be made.
  virtual Result<bool> build_tray_icon(const TrayIconSpec& spec) = 0;

  // Starts the one-second clock (start_tick_thread) for the life of the process.
  virtual void start_tick() = 0;
};

}  // namespace varnel
