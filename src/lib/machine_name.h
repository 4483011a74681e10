#pragma once

#include <optional>
#include <string>

namespace varnel {

// The machine name as `app_info` reports it: "" when absent or not valid UTF-8,
// otherwise without control characters (U+0000–U+001F, U+007F–U+009F) and cut to
// its first 80 characters. Nothing is trimmed.
std::string clean_machine_name(const std::optional<std::string>& raw);

}  // namespace varnel
