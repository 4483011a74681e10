// Printer list and printing.
#pragma once

#include <string>
#include <vector>

#include "lib/invoke.h"

namespace varnel {

Answer printers_list();
Answer print_images(const std::vector<std::string>& paths, double dpi, const Json& options);
Answer print_pdf(const std::string& path, const Json& options);

}  // namespace varnel
