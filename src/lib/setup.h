// The setup step, the tray and window handlers, the second-launch hand-over and the tick thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "lib/app_handle.h"
#include "lib/invoke.h"
#include "lib/tray_menu.h"

namespace varnel {

// Project and template files named in an argument list: the first argument (the
// program) and every "-" option are skipped; .varnel and .vntpl in any letter case.
std::vector<std::string> launch_files_from_args(const std::vector<std::string>& args);

// Run once after the window "main" exists: builds the tray, starts the tick, hides
// the window for "--background" and queues the files named on the command line.
// A tray that cannot be built is returned as the failure.
Result<bool> setup_app(AppHandle& app, const std::vector<std::string>& args);

// A second launch of the program: bring the window forward and hand over its files.
// Relative file paths are taken from the second launch's working folder.
void on_second_instance(AppHandle& app, const std::vector<std::string>& args, const std::string& cwd);

enum class WindowEvent { CloseRequested, Other };

// An event of the window "main". True when it was handled here and the shell must
// not go on with its default: a close turned into hiding the window (close-to-tray).
bool on_window_event(AppHandle& app, WindowEvent event);

// The tray menu item of this id was chosen.
void on_tray_menu_event(AppHandle& app, std::string_view id);

// The tray icon itself was clicked or hovered.
void on_tray_icon_event(AppHandle& app, TrayIconEvent event);

// Starts "varnel-tick": emits varnel://tick with 1, 2, 3… once a second until an emit fails.
void start_tick_thread(AppHandle& app);

}  // namespace varnel
