#pragma once

#include <string>

#include "lib/invoke.h"

namespace varnel {

// Converts a HEIC or HEIF photo to JPEG bytes.
Answer heic_to_jpeg(const std::string& path);

}  // namespace varnel
