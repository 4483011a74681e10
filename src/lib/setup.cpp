/*
 * Holds the start-up and shell event handlers: the tray's spec and menu actions, window-close
 * handling, launch-file collection from this instance's or a second instance's arguments, and a
 * once-per-second tick thread. Launch files reach the shared state under its lock and, for a
 * second instance, are also sent to the page as an event.
 */
#include "lib/setup.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

namespace varnel {
namespace {

bool ends_with_case_insensitive(const std::string& text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  return std::equal(suffix.begin(), suffix.end(), text.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                    [](char a, char b) {
                      // Case folding covers ASCII letters only, so .VARNEL and .varnel match alike
                      // while non-ASCII bytes must match exactly.
                      auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
                      return lower(a) == lower(b);
                    });
}

void append_launch_files(AppState& state, const std::vector<std::string>& files) {
  std::lock_guard lock(state.launch_files_lock);
  state.launch_files.insert(state.launch_files.end(), files.begin(), files.end());
}

// Events the tray and the window send; a failure to send is ignored.
void emit_tray_action(AppHandle& app, const char* action) { app.emit("varnel://tray", action); }
void emit_hidden_to_tray(AppHandle& app) { app.emit("varnel://hidden-to-tray", nullptr); }

}  // namespace

TrayIconSpec tray_icon_spec() {
  return {
      .id = "varnel-tray",
      .tooltip = "Varnel",
      .menu = {{"open", "Open Varnel"},
               {"queue", "Show print queue"},
               {"toggle-automation", "Pause / resume automation"},
               {"", ""},
               {"quit", "Quit Varnel"}},
      .menu_on_left_click = false,
  };
}

std::vector<std::string> launch_files_from_args(const std::vector<std::string>& args) {
  std::vector<std::string> files;
  // Starts at 1 to skip the program path; arguments beginning with '-' are flags, and only .varnel
  // or .vntpl names count, so Report.VNTPL is kept.
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.starts_with("-")) continue;
    if (ends_with_case_insensitive(arg, ".varnel") || ends_with_case_insensitive(arg, ".vntpl")) {
      files.push_back(arg);
    }
  }
  return files;
}

Result<bool> setup_app(AppHandle& app, const std::vector<std::string>& args) {
  auto tray = app.build_tray_icon(tray_icon_spec());
  if (!tray) return tray;
  app.start_tick();
  // Only an exact --background argument hides the window at start.
  if (std::find(args.begin(), args.end(), "--background") != args.end()) app.hide_main_window();
  auto files = launch_files_from_args(args);
  if (!files.empty()) append_launch_files(app.state(), files);
  return true;
}

void on_second_instance(AppHandle& app, const std::vector<std::string>& args, const std::string& cwd) {
  app.reveal_main_window();
  auto files = launch_files_from_args(args);
  if (files.empty()) return;
  // The running instance has its own working folder: a relative name typed in
  // another folder would otherwise open a different file, or none.
  if (!cwd.empty()) {
    // Absolute names come through the join unchanged, since std::filesystem's / operator returns
    // an absolute right-hand side as it is.
    for (auto& file : files) file = (std::filesystem::path(cwd) / file).string();
  }
  append_launch_files(app.state(), files);
  app.emit("varnel://open-files", Json(files));
}

bool on_window_event(AppHandle& app, WindowEvent event) {
  if (event != WindowEvent::CloseRequested) return false;
  // Relaxed ordering is enough here: the flag is a lone setting, and no other data is ordered by
  // it.
  if (!app.state().close_to_tray.load(std::memory_order_relaxed)) return false;
  app.hide_main_window();
  emit_hidden_to_tray(app);
  // True only when the close was turned into hiding to the tray.
  return true;
}

void on_tray_menu_event(AppHandle& app, std::string_view id) {
  if (id == "open") {
    app.reveal_main_window();
  } else if (id == "queue") {
    app.reveal_main_window();
    emit_tray_action(app, "queue");
  } else if (id == "toggle-automation") {
    emit_tray_action(app, "toggle-automation");  // the window stays as it is
  } else if (id == "quit") {
    // Ids that match no branch, the empty one included, do nothing.
    app.request_exit(0);
  }
}

void on_tray_icon_event(AppHandle& app, TrayIconEvent event) {
  if (event == TrayIconEvent::LeftButtonUp) app.reveal_main_window();
}

void start_tick_thread(AppHandle& app) {
  try {
    std::thread tick([&app] {
      pthread_setname_np(pthread_self(), "varnel-tick");
      // Counts up from 1 once a second; a failed emit ends the thread, which has no other exit.
      for (std::uint64_t n = 1;; ++n) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        if (!app.emit("varnel://tick", n)) return;
      }
    });
    tick.detach();  // lives for the whole process
  } catch (const std::system_error&) {
    // A tick that cannot start leaves automation without its clock; start-up goes on.
  }
}

}  // namespace varnel
