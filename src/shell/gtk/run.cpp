// Start-up of the Linux program.
#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lib/app_context.h"
#include "lib/run.h"
#include "shell/gtk/gtk_shell.h"

namespace varnel {
namespace {

[[noreturn]] void panic(const char* text) {
  std::fprintf(stderr, "%s\n", text);
  std::fflush(stderr);
  std::abort();
}

void* context_thread_main(void* out) {
  *static_cast<AppContext*>(out) = build_app_context();
  return nullptr;
}

// The configuration is built on its own thread with an 8 MiB stack, joined at once.
AppContext build_context_on_big_stack() {
  AppContext context;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 8 * 1024 * 1024);
  pthread_t thread;
  if (pthread_create(&thread, &attr, context_thread_main, &context) != 0) {
    panic("unable to create thread with 8MiB stack");
  }
  pthread_attr_destroy(&attr);
  pthread_join(thread, nullptr);
  return context;
}

}  // namespace

[[noreturn]] void run(int argc, char** argv) {
  ShellOptions options;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--automation") == 0) options.automation = true;
  }
  // Host services (single instance, dialogs, opener, notifications, start at login
  // with "--background") belong to the shell and come up with it, in that order.
  // AppState lives until the process ends; the ordinary exit does not release it.
  auto* state = new AppState();
  auto* shell = new GtkShell(*state, options);
  AppContext context = build_context_on_big_stack();
  int code = shell->run(std::move(context), argc, argv);
  std::fflush(nullptr);
  std::_Exit(code);
}

}  // namespace varnel
