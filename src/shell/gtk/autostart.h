// Start at login: an XDG autostart entry in the user's configuration folder that
// starts the program with the given arguments.
#pragma once

#include <string>
#include <vector>

#include "lib/invoke.h"

namespace varnel {

// "plugin:autostart|…": is_enabled, enable, disable.
Answer autostart_service(const Invoke& invoke, const std::vector<std::string>& launch_arguments);

}  // namespace varnel
