// The print commands over any printing service: argument checks in their fixed
// order, the job's options, and the answers. print_commands.cpp binds them to CUPS.
#pragma once

#include <string>
#include <vector>

#include "lib/invoke.h"
#include "printing/print_backend.h"
#include "printing/print_options.h"

namespace varnel {

enum class PrintDocument {
  Raster,  // rendered here from page pictures; copies are pages repeated in the document
  Pdf,     // a PDF from the interface; copies are asked of the printer
};

// The job's options: the user's extra options first, then the ones this program needs
// (paper, no scaling, copies), which therefore win.
std::vector<PrinterOption> job_options(const PrintOptions& options, const std::vector<PrinterOption>& extra,
                                       PrintDocument document);

Answer list_printers_with(PrintBackend& backend);
Answer print_raster_job(PrintBackend& backend, const std::string& command, const std::vector<std::string>& paths,
                         double dpi, const Json& options);
Answer print_pdf_with(PrintBackend& backend, const std::string& command, const std::string& path,
                      const Json& options);

}  // namespace varnel
