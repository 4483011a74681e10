/*
 * Reads the architecture through uname and the machine name from COMPUTERNAME or gethostname.
 */
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/system_info.h"

namespace varnel {

std::string system_architecture() {
  struct utsname name {};
  if (uname(&name) != 0) return "unknown";
  return name.machine;
}

std::optional<std::string> raw_machine_name() {
  if (const char* env = std::getenv("COMPUTERNAME")) return std::string(env);
  char host[256] = {};
  // Passing one less than the buffer size keeps a final zero byte when a long name is truncated.
  if (gethostname(host, sizeof host - 1) != 0) return std::nullopt;
  return std::string(host);
}

}  // namespace varnel
