// Facts about the machine, read from the operating system.
#pragma once

#include <optional>
#include <string>

namespace varnel {

// The processor architecture as the kernel names it ("x86_64", "aarch64").
std::string system_architecture();

// COMPUTERNAME when set, else the host name; absent when neither can be read.
std::optional<std::string> raw_machine_name();

}  // namespace varnel
