#include "lib/event_hub.h"

#include <algorithm>

namespace varnel {

std::uint32_t EventHub::listen(const std::string& event, std::uint64_t callback_id) {
  std::uint32_t id = next_id_++;
  listeners_.push_back({event, id, callback_id});
  return id;
}

void EventHub::unlisten(const std::string& event, std::uint32_t event_id) {
  std::erase_if(listeners_, [&](const Listener& l) { return l.event == event && l.event_id == event_id; });
}

void EventHub::clear() { listeners_.clear(); }

std::string EventHub::delivery_script(const std::string& event, const Json& payload) const {
  Json targets = Json::array();
  for (const auto& l : listeners_) {
    if (l.event == event) targets.push_back(Json::array({l.event_id, l.callback_id}));
  }
  if (targets.empty()) return {};
  auto dump = [](const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); };
  // JSON is valid JavaScript except for U+2028/U+2029 in old engines; nlohmann escapes
  // nothing there, so the page's parser is used for the payload instead of eval'ing it.
  return "window.__VARNEL__&&window.__VARNEL__.deliver(" + dump(event) + "," + dump(targets) + ",JSON.parse(" +
         dump(dump(payload)) + "));";
}

}  // namespace varnel
