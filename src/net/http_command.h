// Outbound HTTP for the interface.
#pragma once

#include "lib/invoke.h"

namespace varnel {

// Reads `x-meta` and the raw body of the invoke itself; answers an HttpReplyFrame.
Answer http_request(const Headers& headers, const Payload& payload);

}  // namespace varnel
