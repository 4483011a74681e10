// The program as the desktop tests drive it: the real shell plus a few commands
// that exist only here, to check the bridge itself.
#include <gtk/gtk.h>

#include <cstdlib>

#include "lib/args.h"
#include "lib/dispatch.h"
#include "lib/run.h"
#include "shell/gtk/tray.h"

using namespace varnel;

int main(int argc, char** argv) {
  // A desktop whose notification area takes no icon: start-up must end.
  if (const char* reason = std::getenv("VARNEL_E2E_TRAY_FAILS")) {
    replace_tray_factory([reason = std::string(reason)](const TrayIconSpec&, GdkPixbuf*, TrayHandlers) {
      return Result<std::unique_ptr<Tray>>::failure(reason);
    });
  }
  install_extra_commands({
      // Answers the raw body unchanged, or the JSON arguments as they arrived.
      {"test_echo", Runs::Background,
       [](AppHandle&, const Invoke& invoke) {
         if (const auto* bytes = std::get_if<Bytes>(&invoke.payload)) return Answer::raw(*bytes);
         return Answer::value(std::get<Json>(invoke.payload));
       }},
      // Answers how many bytes arrived (an upload with nothing coming back).
      {"test_sink", Runs::Background,
       [](AppHandle&, const Invoke& invoke) {
         VARNEL_TRY(bytes, expect_binary_payload(invoke.payload));
         return Answer::value(bytes.size());
       }},
      // Answers a download of `size` bytes, byte i being i % 251.
      {"test_download", Runs::Background,
       [](AppHandle&, const Invoke& invoke) {
         Args args(invoke.name, invoke.payload);
         VARNEL_TRY(size, args.unsigned_integer("size"));
         Bytes bytes(size);
         for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i % 251);
         return Answer::raw(std::move(bytes));
       }},
      // Hides or shows the window "main", as the tray does.
      {"test_window", Runs::MainThread,
       [](AppHandle& app, const Invoke& invoke) {
         Args args(invoke.name, invoke.payload);
         VARNEL_TRY(visible, args.boolean("visible"));
         visible ? app.reveal_main_window() : app.hide_main_window();
         return Answer::null();
       }},
      // Asks the window "main" to close, as its title bar's close button does.
      {"test_close_window", Runs::MainThread,
       [](AppHandle&, const Invoke&) {
         GtkApplication* app = GTK_APPLICATION(g_application_get_default());
         GList* windows = g_list_copy(gtk_application_get_windows(app));
         for (GList* it = windows; it; it = it->next) gtk_window_close(GTK_WINDOW(it->data));
         g_list_free(windows);
         return Answer::null();
       }},
      {"test_reject", Runs::MainThread,
       [](AppHandle&, const Invoke& invoke) {
         Args args(invoke.name, invoke.payload);
         VARNEL_TRY(text, args.text("text"));
         return Answer::reject(text);
       }},
      // Emits `count` events named `event`, payload 1..count, from a worker thread.
      {"test_emit", Runs::MainThread,
       [](AppHandle& app, const Invoke& invoke) {
         Args args(invoke.name, invoke.payload);
         VARNEL_TRY(event, args.text("event"));
         VARNEL_TRY(count, args.unsigned_integer("count"));
         app.run_blocking([&app, event, count] {
           for (std::uint64_t i = 1; i <= count; ++i) app.emit(event, i);
         });
         return Answer::null();
       }},
  });
  run(argc, argv);
}
