// The desktop shell on Linux: a GtkApplication with one window holding a WebKit
// view, the page served from app://localhost and the command bridge on ipc://localhost.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "lib/app_context.h"
#include "lib/app_handle.h"
#include "lib/blocking_pool.h"
#include "lib/event_hub.h"
#include "shell/gtk/tray.h"

namespace varnel {

struct ShellOptions {
  // Started by WebKitWebDriver: allow the automation session to drive the view.
  bool automation = false;
};

class GtkShell final : public AppHandle {
 public:
  GtkShell(AppState& state, ShellOptions options);
  ~GtkShell() override;

  // Runs the application until it is asked to leave; answers the exit code.
  int run(AppContext context, int argc, char** argv);

  // AppHandle
  AppState& state() override { return state_; }
  bool emit(const std::string& event, const Json& payload) override;
  void run_blocking(std::function<void()> job) override;
  void request_exit(int code) override;
  void reveal_main_window() override;
  void hide_main_window() override;
  void start_tick() override;
  Result<bool> build_tray_icon(const TrayIconSpec& spec) override;

  // Used by the scheme handlers (main thread).
  const AppContext& context() const { return context_; }
  EventHub& events() { return events_; }
  WebKitWebView* view() const { return view_; }
  GtkApplication* application() const { return app_; }
  GtkWindow* main_window() const { return window_ ? GTK_WINDOW(window_) : nullptr; }
  // The application's own connection to the session bus; null without one.
  GDBusConnection* session_bus() const;

 private:
  static int on_command_line(GApplication* app, GApplicationCommandLine* command_line, gpointer self);
  static gboolean on_delete_event(GtkWidget* window, GdkEvent* event, gpointer self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer self);
  static void on_automation_started(WebKitWebContext* context, WebKitAutomationSession* session, gpointer self);
  static WebKitWebView* on_automation_create_view(WebKitAutomationSession* session, gpointer self);
  static void on_view_close(WebKitWebView* view, gpointer self);
  static void on_before_quit_done(GObject* view, GAsyncResult* result, gpointer self);
  static gboolean on_before_quit_timeout(gpointer self);

  // Ends the main loop once the page's before-quit work is done or took too long.
  void finish_exit();

  void create_main_window();
  void run_javascript(const std::string& script);

  AppState& state_;
  ShellOptions options_;
  AppContext context_;
  GtkApplication* app_ = nullptr;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  WebKitWebContext* web_context_ = nullptr;
  std::unique_ptr<Tray> tray_;
  EventHub events_;
  BlockingPool pool_;
  std::atomic<bool> leaving_{false};
  int exit_code_ = 0;
  // Asked to quit: waiting for the page's before-quit work (see request_exit).
  bool quitting_ = false;
  guint exit_timeout_ = 0;
  static constexpr guint kBeforeQuitLimitMs = 3000;
  bool started_ = false;
  // The window is first shown after the setup step, unless that step hid it
  // ("--background"): it never flashes up at a start in the tray.
  bool in_setup_ = false;
  bool hidden_by_setup_ = false;
};

}  // namespace varnel
