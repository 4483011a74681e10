// Files the program carries inside itself.
#pragma once

#include <optional>
#include <string>

#include "lib/app_context.h"
#include "lib/invoke.h"

namespace varnel {

// A file of the interface build by its path ("/index.html"), decompressed.
std::optional<Bytes> lookup_interface_asset(const std::string& path);

// The page-side bridge script injected before the page's own scripts.
std::string bridge_script();

// The program's icon as an RGBA image; absent when it cannot be read.
std::optional<RgbaImage> load_default_window_icon();

}  // namespace varnel
