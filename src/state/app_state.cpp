#include "state/app_state.h"

namespace varnel {

void release_app_state(AppState& state) {
  {
    std::lock_guard lock(state.watchers_lock);
    state.watchers.clear();
  }
  std::shared_ptr<ApiServer> api;
  {
    std::lock_guard lock(state.api_lock);
    api = std::move(state.api);
  }
  api.reset();  // stopped outside the slot's lock: stopping joins the listener thread
  {
    std::lock_guard lock(state.launch_files_lock);
    state.launch_files.clear();
    state.launch_files.shrink_to_fit();
  }
}

}  // namespace varnel
