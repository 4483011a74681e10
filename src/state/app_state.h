// The one native record that commands share. Each part has its own lock and no
// operation holds two of them (the local API's own order aside).
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace varnel {

class ApiServer;    // the running local API server; dropping it stops it
class WatchHandle;  // one folder watch; dropping it stops the watch

struct AppState {
  std::mutex api_lock;
  std::shared_ptr<ApiServer> api;

  std::mutex launch_files_lock;
  std::vector<std::string> launch_files;

  std::mutex watchers_lock;
  std::map<std::string, std::shared_ptr<WatchHandle>> watchers;

  std::atomic<bool> close_to_tray{false};

  std::mutex background_activity_lock;
  bool background_activity = false;
};

// Stops every watch, then the local API (answering waiting requests), then frees
// the launch-file list. Run when the shell discards its managed state.
void release_app_state(AppState& state);

}  // namespace varnel
