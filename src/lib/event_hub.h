// The page's event listeners as the host knows them, and the script that delivers
// one event to all of them in order. Used on the main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lib/invoke.h"

namespace varnel {

class EventHub {
 public:
  // Registers a page callback for the event; answers the listener's event id.
  std::uint32_t listen(const std::string& event, std::uint64_t callback_id);
  void unlisten(const std::string& event, std::uint32_t event_id);
  // A reloaded page has lost its callbacks.
  void clear();

  // JavaScript that hands the payload to every listener of the event, or "" when none listens.
  std::string delivery_script(const std::string& event, const Json& payload) const;

  std::size_t listener_count() const { return listeners_.size(); }

 private:
  struct Listener {
    std::string event;
    std::uint32_t event_id;
    std::uint64_t callback_id;
  };
  std::vector<Listener> listeners_;  // in the order they were registered
  std::uint32_t next_id_ = 1;
};

}  // namespace varnel
