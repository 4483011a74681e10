// Folder watches.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lib/app_handle.h"

namespace varnel {

// Arguments of watch_start. Dispatch rejects a request that lacks the pollIntervalSecs key, yet
// accepts null there and for excludeDirs, which leaves these optionals empty.
struct WatchRequest {
  std::string id;
  std::string path;
  bool recursive = false;
  bool poll = false;
  std::optional<std::uint64_t> poll_interval_secs;
  std::optional<std::vector<std::string>> exclude_dirs;
};

Answer watch_start(AppHandle& app, const WatchRequest& request);
Answer watch_stop(AppHandle& app, const std::string& id);
Answer watch_list(AppHandle& app);

}  // namespace varnel
