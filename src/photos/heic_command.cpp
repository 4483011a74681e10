#include "photos/heic_command.h"

namespace varnel {

// This host has no HEIC decoder; the interface shows its own message for HEIC files
// and asks for the conversion only where a host offers it.
Answer heic_to_jpeg(const std::string& /*path*/) {
  return Answer::reject("HEIC photos are not supported on this system. Convert them to JPEG first.");
}

}  // namespace varnel
