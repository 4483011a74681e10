// Commands of the window, the tray and the launch files.
#pragma once

#include "lib/app_handle.h"

namespace varnel {

Answer app_info();
Answer quit_app(AppHandle& app);
Answer show_main_window(AppHandle& app);
Answer set_close_to_tray(AppHandle& app, bool enabled);
Answer take_launch_files(AppHandle& app);
Answer set_background_activity(AppHandle& app, bool active);

}  // namespace varnel
