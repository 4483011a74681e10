// The local HTTP API server's commands.
#pragma once

#include <cstdint>
#include <string>

#include "lib/app_handle.h"

namespace varnel {

Answer api_start(AppHandle& app, std::uint16_t port, bool bind_lan, const std::string& token);
Answer api_stop(AppHandle& app);
Answer api_status(AppHandle& app);
Answer api_body(AppHandle& app, std::uint64_t id);
// Reads its own headers (x-id, x-status, x-headers, x-file) and the raw body.
Answer api_respond(AppHandle& app, const Headers& headers, const Payload& payload);

}  // namespace varnel
