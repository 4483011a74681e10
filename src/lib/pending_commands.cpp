// Commands whose bodies are not in this build yet. Each answers a rejection that
// names it, so the interface shows a clear message instead of failing silently.
#include "api/api_commands.h"
#include "files/file_commands.h"
#include "files/store_commands.h"
#include "net/http_command.h"
#include "photos/heic_command.h"
#include "watch/watch_commands.h"

namespace varnel {
namespace {
Answer not_built(const char* command) {
  return Answer::reject(std::string("The command `") + command + "` is not available in this build yet");
}
}  // namespace

Answer fs_read(const std::string&) { return not_built("fs_read"); }
Answer fs_write(const std::string&, const Bytes&) { return not_built("fs_write"); }
Answer fs_write_text(const std::string&, const std::string&) { return not_built("fs_write_text"); }
Answer fs_copy(const std::string&, const std::string&, bool) { return not_built("fs_copy"); }
Answer fs_move_into(const std::string&, const std::string&) { return not_built("fs_move_into"); }
Answer fs_list(const std::string&) { return not_built("fs_list"); }
Answer fs_mkdir(const std::string&) { return not_built("fs_mkdir"); }
Answer fs_exists(const std::string&) { return not_built("fs_exists"); }
Answer fs_remove_own(const std::string&) { return not_built("fs_remove_own"); }
Answer app_paths() { return not_built("app_paths"); }

Answer store_read(const std::string&) { return not_built("store_read"); }
Answer store_write(const std::string&, const std::string&) { return not_built("store_write"); }
Answer store_delete(const std::string&) { return not_built("store_delete"); }
Answer store_keys(const std::string&) { return not_built("store_keys"); }
Answer asset_put(const std::string&, const Bytes&) { return not_built("asset_put"); }
Answer asset_get(const std::string&) { return not_built("asset_get"); }
Answer asset_delete(const std::string&) { return not_built("asset_delete"); }
Answer asset_list() { return not_built("asset_list"); }

Answer http_request(const Headers&, const Payload&) { return not_built("http_request"); }

Answer heic_to_jpeg(const std::string&) { return not_built("heic_to_jpeg"); }

Answer watch_start(AppHandle&, const WatchRequest&) { return not_built("watch_start"); }
Answer watch_stop(AppHandle&, const std::string&) { return not_built("watch_stop"); }
Answer watch_list(AppHandle&) { return not_built("watch_list"); }

Answer api_start(AppHandle&, std::uint16_t, bool, const std::string&) { return not_built("api_start"); }
Answer api_stop(AppHandle&) { return not_built("api_stop"); }
Answer api_status(AppHandle&) { return not_built("api_status"); }
Answer api_body(AppHandle&, std::uint64_t) { return not_built("api_body"); }
Answer api_respond(AppHandle&, const Headers&, const Payload&) { return not_built("api_respond"); }

}  // namespace varnel
