#include "shell/gtk/gtk_shell.h"

#include <cstring>

#include "lib/setup.h"
#include "lib/version.h"
#include "platform/resources.h"
#include "shell/gtk/notifications.h"
#include "shell/gtk/schemes.h"

namespace varnel {
namespace {

constexpr const char* kStartUrl = "app://localhost/index.html";

// Keeps the page's timers at full rate while the window is hidden in the tray or
// covered: the automation engine and the debounced writes run on them.
void disable_hidden_page_timer_throttling(WebKitSettings* settings) {
  // Finds the feature by its identifier among all WebKit features. When no feature has that
  // identifier, the settings are left unchanged.
  WebKitFeatureList* features = webkit_settings_get_all_features();
  for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    if (std::strcmp(webkit_feature_get_identifier(feature), "HiddenPageDOMTimerThrottling") == 0) {
      webkit_settings_set_feature_enabled(settings, feature, FALSE);
    }
  }
  webkit_feature_list_unref(features);
}

GdkPixbuf* pixbuf_from_rgba(const RgbaImage& image) {
  GBytes* bytes = g_bytes_new(image.pixels.data(), image.pixels.size());
  // Rows are width * 4 bytes of 8-bit RGBA with alpha, so a 32×32 icon needs 4096 bytes.
  // g_bytes_new copies the pixels and the pixbuf keeps its own reference, so the bytes are
  // released here.
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, image.width, image.height,
                                                image.width * 4);
  g_bytes_unref(bytes);
  return pixbuf;
}

std::string data_folder(const char* base, const char* leaf) {
  // Gives <base>/<kIdentifier>/<leaf> and frees GLib's string.
  gchar* path = g_build_filename(base, kIdentifier, leaf, nullptr);
  std::string result = path;
  g_free(path);
  return result;
}

// Carries the std::function through GLib's gpointer. free_main_thread_job deletes it when the
// source is destroyed.
struct MainThreadJob {
  std::function<void()> run;
};

gboolean run_main_thread_job(gpointer data) {
  static_cast<MainThreadJob*>(data)->run();
  return G_SOURCE_REMOVE;
}

void free_main_thread_job(gpointer data) { delete static_cast<MainThreadJob*>(data); }

}  // namespace

// Runs the function on the main loop: at once when called there, else queued in call order.
void run_on_main_thread(std::function<void()> fn) {
  // A null context means the default main context. Returning G_SOURCE_REMOVE makes each job run
  // once.
  g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, run_main_thread_job, new MainThreadJob{std::move(fn)},
                             free_main_thread_job);
}

GtkShell::GtkShell(AppState& state, ShellOptions options) : state_(state), options_(options) {}

GtkShell::~GtkShell() {
  if (app_) g_object_unref(app_);
}

int GtkShell::run(AppContext context, int argc, char** argv) {
  context_ = std::move(context);
  g_set_prgname(kPackageName);
  g_set_application_name(kProductName);
  // One instance per user session: a second launch hands over its arguments and ends.
  app_ = gtk_application_new(kIdentifier, G_APPLICATION_HANDLES_COMMAND_LINE);
  g_signal_connect(app_, "command-line", G_CALLBACK(on_command_line), this);
  // Blocks until the application quits; finish_exit ends it with g_application_quit.
  int status = g_application_run(G_APPLICATION(app_), argc, argv);
  // Set once the loop has returned, so emit refuses events from now on.
  leaving_ = true;
  // A nonzero code given to request_exit wins over the loop's own status.
  return exit_code_ != 0 ? exit_code_ : status;
}

int GtkShell::on_command_line(GApplication*, GApplicationCommandLine* command_line, gpointer data) {
  auto* self = static_cast<GtkShell*>(data);
  gint argc = 0;
  gchar** argv = g_application_command_line_get_arguments(command_line, &argc);
  std::vector<std::string> args(argv, argv + argc);
  g_strfreev(argv);

  // The primary instance also receives the command lines of later launches. Each carries its own
  // working folder, which is passed along for relative arguments.
  if (self->started_) {
    const gchar* cwd = g_application_command_line_get_cwd(command_line);
    on_second_instance(*self, args, cwd ? cwd : "");
    return 0;
  }
  self->started_ = true;
  self->create_main_window();
  // in_setup_ brackets the setup step, so a hide during setup marks the window to stay hidden when
  // the check below shows it.
  self->in_setup_ = true;
  auto setup = setup_app(*self, args);
  self->in_setup_ = false;
  if (!setup) {
    g_printerr("error while starting Varnel: %s\n", setup.error().c_str());
    // A failed setup ends the process at once with status 101, without quitting the application.
    std::exit(101);
  }
  if (self->context_.window.visible && !self->hidden_by_setup_) gtk_widget_show(self->window_);
  return 0;
}

void GtkShell::create_main_window() {
  const WindowConfig& config = context_.window;

  // Website data (local storage, IndexedDB) persists under the user's data folder.
  std::string data_dir = data_folder(g_get_user_data_dir(), "webview");
  std::string cache_dir = data_folder(g_get_user_cache_dir(), "webview");
  WebKitWebsiteDataManager* data_manager = webkit_website_data_manager_new(
      "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr);
  web_context_ = webkit_web_context_new_with_website_data_manager(data_manager);
  g_object_unref(data_manager);

  // Both of the program's own schemes are marked secure and CORS-enabled before their handlers are
  // registered.
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_);
  for (const char* scheme : {"app", "ipc"}) {
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
  }
  register_app_scheme(web_context_, this);
  register_ipc_scheme(web_context_, this);

  if (options_.automation) {
    // Automation is allowed only when the shell was started with the automation option; developer
    // extras follow the same flag.
    webkit_web_context_set_automation_allowed(web_context_, TRUE);
    g_signal_connect(web_context_, "automation-started", G_CALLBACK(on_automation_started), this);
  }

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  std::string bridge = bridge_script();
  // The bridge script is injected into the top frame at document start, so it exists before any
  // page script runs.
  WebKitUserScript* script =
      webkit_user_script_new(bridge.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);

  WebKitSettings* settings = webkit_settings_new();
  disable_hidden_page_timer_throttling(settings);
  webkit_settings_set_enable_developer_extras(settings, options_.automation ? TRUE : FALSE);

  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_, "user-content-manager",
                                       content, "settings", settings, "is-controlled-by-automation",
                                       options_.automation ? TRUE : FALSE, nullptr));
  g_object_unref(content);
  g_object_unref(settings);
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view_, "close", G_CALLBACK(on_view_close), this);
  enable_page_notifications(G_APPLICATION(app_), web_context_, view_, "app://localhost/");

  window_ = gtk_application_window_new(app_);
  gtk_widget_set_name(window_, config.label.c_str());
  gtk_window_set_title(GTK_WINDOW(window_), config.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window_), config.width, config.height);
  GdkGeometry limits{};
  limits.min_width = config.min_width;
  limits.min_height = config.min_height;
  gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &limits, GDK_HINT_MIN_SIZE);
  gtk_window_set_resizable(GTK_WINDOW(window_), config.resizable);
  if (config.centered) gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER);
  if (context_.default_window_icon) {
    GdkPixbuf* icon = pixbuf_from_rgba(*context_.default_window_icon);
    gtk_window_set_icon(GTK_WINDOW(window_), icon);
    g_object_unref(icon);
  }
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete_event), this);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  gtk_widget_show(GTK_WIDGET(view_));  // the window itself is shown after the setup step

  // Loading starts last, after every view signal is connected.
  webkit_web_view_load_uri(view_, kStartUrl);
}

gboolean GtkShell::on_delete_event(GtkWidget*, GdkEvent*, gpointer data) {
  auto* self = static_cast<GtkShell*>(data);
  // TRUE stops the close: the window was hidden into the tray instead.
  return on_window_event(*self, WindowEvent::CloseRequested) ? TRUE : FALSE;
}

void GtkShell::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  // A new document has none of the old document's listeners.
  if (event == WEBKIT_LOAD_STARTED) static_cast<GtkShell*>(data)->events_.clear();
}

gboolean GtkShell::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                    gpointer) {
  // Requests for new windows are always refused.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  // Decisions that are not navigations, such as responses, get WebKit's default handling.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  // The page never navigates away from the program's own files: a file dropped
  // outside a drop zone or a stray link must not replace the interface.
  auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
  const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (uri && (g_str_has_prefix(uri, "app://localhost/") || std::strcmp(uri, "about:blank") == 0)) return FALSE;
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

void GtkShell::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, kProductName);
  webkit_application_info_set_version(info, 1, 1, 3);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  // Every session gets the one existing view rather than a new one.
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), data);
}

WebKitWebView* GtkShell::on_automation_create_view(WebKitAutomationSession*, gpointer data) {
  return static_cast<GtkShell*>(data)->view_;
}

void GtkShell::on_view_close(WebKitWebView*, gpointer data) {
  // The driver closes its browsing context this way; the program then ends. The page is
  // going away already, so there is no before-quit work to wait for.
  auto* self = static_cast<GtkShell*>(data);
  // quitting_ turns a later request_exit into a no-op.
  self->quitting_ = true;
  if (self->window_) gtk_widget_hide(self->window_);
  self->finish_exit();
}

void GtkShell::run_javascript(const std::string& script) {
  if (!view_ || script.empty()) return;
  // Fire and forget: there is no callback, so script errors are not reported.
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

bool GtkShell::emit(const std::string& event, const Json& payload) {
  // false tells the caller the event was dropped because the program is leaving.
  if (leaving_) return false;
  run_on_main_thread([this, event, payload] {
    // leaving_ is checked again on the main thread, since the program may have started leaving
    // after the job was queued.
    if (!leaving_) run_javascript(events_.delivery_script(event, payload));
  });
  return true;
}

// Jobs go to the shell's BlockingPool, off the main loop.
void GtkShell::run_blocking(std::function<void()> job) { pool_.submit(std::move(job)); }

void GtkShell::request_exit(int code) {
  run_on_main_thread([this, code] {
    // Only the first request counts, and its code becomes the exit code.
    if (quitting_) return;
    quitting_ = true;
    exit_code_ = code;
    // The window disappears at once while the page finishes its work.
    if (window_) gtk_widget_hide(window_);
    if (!view_) {
      finish_exit();
      return;
    }
    // The page may hold edits that are saved a moment after the last change: let it write them
    // (the bridge runs its before-quit work), but never wait longer than the limit.
    static constexpr char kBeforeQuit[] =
        "const bridge = window.__VARNEL__;"
        "if (bridge && bridge.runBeforeQuit) await bridge.runBeforeQuit();";
    webkit_web_view_call_async_javascript_function(view_, kBeforeQuit, -1, nullptr, nullptr, nullptr, nullptr,
                                                   on_before_quit_done, this);
    // Whichever comes first, the script's completion or the 3000 ms timeout, calls finish_exit.
    // The later call returns early.
    exit_timeout_ = g_timeout_add(kBeforeQuitLimitMs, on_before_quit_timeout, this);
  });
}

void GtkShell::on_before_quit_done(GObject* view, GAsyncResult* result, gpointer data) {
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (value) g_object_unref(value);
  if (error) g_error_free(error);  // a page that is gone or failing must not keep the program alive
  static_cast<GtkShell*>(data)->finish_exit();
}

gboolean GtkShell::on_before_quit_timeout(gpointer data) {
  auto* self = static_cast<GtkShell*>(data);
  // Cleared first because returning G_SOURCE_REMOVE already removes this source, so finish_exit
  // must not remove it again.
  self->exit_timeout_ = 0;
  self->finish_exit();
  return G_SOURCE_REMOVE;
}

void GtkShell::finish_exit() {
  if (leaving_) return;
  // Removes a pending timeout when the page finished first.
  if (exit_timeout_) g_source_remove(exit_timeout_);
  exit_timeout_ = 0;
  leaving_ = true;
  g_application_quit(G_APPLICATION(app_));
}

void GtkShell::reveal_main_window() {
  if (!window_) return;
  // Deiconify, show and present together bring the window back from being minimized or hidden in
  // the tray, and raise it.
  gtk_window_deiconify(GTK_WINDOW(window_));
  gtk_widget_show(window_);
  gtk_window_present(GTK_WINDOW(window_));
}

void GtkShell::hide_main_window() {
  if (in_setup_) hidden_by_setup_ = true;
  if (window_) gtk_widget_hide(window_);
}

void GtkShell::start_tick() { start_tick_thread(*this); }

Result<bool> GtkShell::build_tray_icon(const TrayIconSpec& spec) {
  // The local icon reference is dropped after create_tray, whether create_tray succeeds or fails.
  GdkPixbuf* icon = context_.default_window_icon ? pixbuf_from_rgba(*context_.default_window_icon) : nullptr;
  TrayHandlers handlers{
      .menu_item_chosen = [this](const std::string& id) { on_tray_menu_event(*this, id); },
      .icon_event = [this](TrayIconEvent event) { on_tray_icon_event(*this, event); },
  };
  auto tray = create_tray(spec, icon, std::move(handlers));
  if (icon) g_object_unref(icon);
  // On failure, tray_ keeps whatever it already held.
  if (!tray) return Result<bool>::failure(tray.error());
  tray_ = std::move(*tray);
  return true;
}

GDBusConnection* GtkShell::session_bus() const {
  // Null until run has created the application.
  return app_ ? g_application_get_dbus_connection(G_APPLICATION(app_)) : nullptr;
}

}  // namespace varnel
