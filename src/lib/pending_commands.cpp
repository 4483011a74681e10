// Commands whose bodies are not in this build yet. Each answers a rejection that
// names it, so the interface shows a clear message instead of failing silently.
#include "api/api_commands.h"
#include "watch/watch_commands.h"

namespace varnel {
namespace {
Answer not_built(const char* command) {
  return Answer::reject(std::string("The command `") + command + "` is not available in this build yet");
}
}  // namespace

Answer watch_start(AppHandle&, const WatchRequest&) { return not_built("watch_start"); }
Answer watch_stop(AppHandle&, const std::string&) { return not_built("watch_stop"); }
Answer watch_list(AppHandle&) { return not_built("watch_list"); }

Answer api_start(AppHandle&, std::uint16_t, bool, const std::string&) { return not_built("api_start"); }
Answer api_stop(AppHandle&) { return not_built("api_stop"); }
Answer api_status(AppHandle&) { return not_built("api_status"); }
Answer api_body(AppHandle&, std::uint64_t) { return not_built("api_body"); }
Answer api_respond(AppHandle&, const Headers&, const Payload&) { return not_built("api_respond"); }

}  // namespace varnel
