/*
 * Short commands that read or change the shell through AppHandle and the shared AppState. Each
 * returns null or a JSON value straight away.
 */
#include "lib/app_commands.h"

#include "lib/machine_name.h"
#include "lib/version.h"
#include "platform/system_info.h"

namespace varnel {

Answer app_info() {
  Json info = Json::object();
  info["os"] = "linux";
  info["arch"] = system_architecture();
  info["version"] = kVersion;
  info["printBackend"] = "cups";
  info["machineName"] = clean_machine_name(raw_machine_name());
  return Answer::value(std::move(info));
}

Answer quit_app(AppHandle& app) {
  app.request_exit(0);
  return Answer::null();
}

Answer show_main_window(AppHandle& app) {
  app.reveal_main_window();
  return Answer::null();
}

Answer set_close_to_tray(AppHandle& app, bool enabled) {
  // Only the flag itself is set, with no other data ordered alongside it, so a relaxed store is
  // used.
  app.state().close_to_tray.store(enabled, std::memory_order_relaxed);
  return Answer::null();
}

// Swapping under the lock takes the whole list and leaves it empty, so each launch file is handed
// out once.
Answer take_launch_files(AppHandle& app) {
  std::vector<std::string> files;
  {
    std::lock_guard lock(app.state().launch_files_lock);
    files.swap(app.state().launch_files);
  }
  return respond_string_list(files);
}

Answer set_background_activity(AppHandle& app, bool active) {
  std::lock_guard lock(app.state().background_activity_lock);
  app.state().background_activity = active;
  return Answer::null();
}

}  // namespace varnel
