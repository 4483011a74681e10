/*
 * Binds the printer-list and print commands to the system's CUPS backend, passing each command's
 * name so argument errors can name it.
 */
#include "printing/print_commands.h"

#include "printing/print_backend.h"
#include "printing/print_jobs.h"

namespace varnel {

Answer printers_list() { return list_printers_with(system_print_backend()); }

Answer print_images(const std::vector<std::string>& paths, double dpi, const Json& options) {
  return print_raster_job(system_print_backend(), "print_images", paths, dpi, options);
}

Answer print_pdf(const std::string& path, const Json& options) {
  return print_pdf_with(system_print_backend(), "print_pdf", path, options);
}

}  // namespace varnel
