// The failures of the printing module. Each command answers a failure with its text:
// refusals of the scheduler, cairo or a printer and bad input read as they are;
// two kinds carry a prefix.
#pragma once

#include <cerrno>
#include <cstring>
#include <string>

namespace varnel {

// An operation this system cannot do.
inline std::string not_supported_error(const std::string& what) { return "Not supported on this system: " + what; }

// The platform's own text of a file-system error, as every file command reports it.
inline std::string os_error_text(int error_number) {
  return std::string(std::strerror(error_number)) + " (os error " + std::to_string(error_number) + ")";
}

// A file-system failure while printing.
inline std::string io_error(int error_number) { return "I/O error: " + os_error_text(error_number); }

}  // namespace varnel
