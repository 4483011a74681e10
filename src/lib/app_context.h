// The program's fixed configuration: identity, the window "main", the content
// security policy and the host services. Built once at start from constants.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace varnel {

struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // width * height * 4 bytes, straight alpha
};

struct WindowConfig {
  std::string label = "main";
  std::string title = "Varnel";
  std::string content = "index.html";
  int width = 1440;
  int height = 920;
  int min_width = 1100;
  int min_height = 700;
  bool centered = true;
  bool visible = true;
  bool resizable = true;
  // Files dropped on the window reach the page as drag-and-drop events.
  bool native_file_drop = false;
};

struct AppContext {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::string package_name;
  std::string description;
  WindowConfig window;
  std::string content_security_policy;
  // Host services in the order start-up registers them.
  std::vector<std::string> host_services;
  std::vector<std::string> autostart_arguments;
  std::optional<RgbaImage> default_window_icon;
};

// The policy served with every page file. connect-src names the command bridge.
std::string content_security_policy();

AppContext build_app_context();

}  // namespace varnel
