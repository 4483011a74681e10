// The program as the desktop tests drive it: the real shell plus a few commands
// that exist only here, to check the bridge itself.
#include "lib/args.h"
#include "lib/dispatch.h"
#include "lib/run.h"

using namespace varnel;

int main(int argc, char** argv) {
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
