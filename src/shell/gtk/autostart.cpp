/*
 * Turns start at login on and off by writing or deleting one XDG autostart entry under the user's
 * configuration folder, and reports it as on while that file exists. Enabling first creates the
 * folder, then writes text built from the program's path and the launch arguments.
 */
#include "shell/gtk/autostart.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <cerrno>
#include <cstring>

#include "services/autostart_entry.h"

namespace varnel {
namespace {

std::string entry_path() {
  gchar* path = g_build_filename(g_get_user_config_dir(), "autostart", kAutostartFileName, nullptr);
  std::string out = path;
  g_free(path);
  return out;
}

// The file to start: an AppImage is started through its own file, not the
// temporary mount it runs from.
std::string program_path() {
  const char* appimage = g_getenv("APPIMAGE");
  // A relative APPIMAGE value is ignored and the resolved path of the running executable is used.
  // When even that link cannot be read, the bare name "varnel" is written.
  if (appimage && g_path_is_absolute(appimage)) return appimage;
  gchar* self = g_file_read_link("/proc/self/exe", nullptr);
  std::string out = self ? self : "varnel";
  g_free(self);
  return out;
}

Answer enable(const std::vector<std::string>& launch_arguments) {
  std::string path = entry_path();
  gchar* folder = g_path_get_dirname(path.c_str());
  int made = g_mkdir_with_parents(folder, 0755);
  // errno is copied straight after the call, before the string copy and g_free can change it.
  int saved_errno = errno;
  std::string folder_name = folder;
  g_free(folder);
  if (made != 0) {
    return Answer::reject("Could not turn on start at login: " + folder_name + ": " + std::strerror(saved_errno));
  }
  std::string text = autostart_entry_text(program_path(), launch_arguments);
  GError* error = nullptr;
  // Written to a temporary sibling and renamed, so a session never reads half an entry.
  if (!g_file_set_contents(path.c_str(), text.data(), static_cast<gssize>(text.size()), &error)) {
    std::string message = std::string("Could not turn on start at login: ") + error->message;
    g_error_free(error);
    return Answer::reject(message);
  }
  return Answer::null();
}

Answer disable() {
  std::string path = entry_path();
  // A missing entry counts as success, so turning it off twice answers null both times.
  if (g_unlink(path.c_str()) != 0 && errno != ENOENT) {
    return Answer::reject("Could not turn off start at login: " + path + ": " + std::strerror(errno));
  }
  return Answer::null();
}

}  // namespace

Answer autostart_service(const Invoke& invoke, const std::vector<std::string>& launch_arguments) {
  const std::string& name = invoke.name;
  if (name == "plugin:autostart|enable") return enable(launch_arguments);
  if (name == "plugin:autostart|disable") return disable();
  // Any other name reaches this line, and host_services routes only is_enabled here; the answer is
  // whether the entry file exists.
  return Answer::value(g_file_test(entry_path().c_str(), G_FILE_TEST_EXISTS) == TRUE);
}

}  // namespace varnel
