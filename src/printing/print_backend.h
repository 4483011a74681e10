// What the print commands need from the system's printing service. The CUPS
// implementation lives in cups_backend.cpp; everything above it is plain C++.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib/invoke.h"
#include "printing/print_options.h"

namespace varnel {

// `PrinterEntry`: one printer of the list.
struct PrinterEntry {
  std::string name;  // what `printer` names in a print call ("queue" or "queue/instance")
  std::string display_name;
  bool is_default = false;
  std::optional<std::string> info;  // location, description and model, where known
};

// A job as the printing service receives it: its name and its options, applied in
// order over the printer's own saved settings (a later option wins).
struct JobTicket {
  std::string job_name;
  std::vector<PrinterOption> options;
};

// One printer, found and ready to take jobs.
class PrintQueue {
 public:
  virtual ~PrintQueue() = default;
  // Sends the PDF document read from `pdf_fd` (from its current offset to its end)
  // as one job; answers the job id. Once the job exists, any failure cancels it.
  virtual Result<std::string> submit_pdf(const JobTicket& ticket, int pdf_fd) = 0;
};

class PrintBackend {
 public:
  virtual ~PrintBackend() = default;
  virtual Result<std::vector<PrinterEntry>> list_printers() = 0;
  // Finds the printer, or fails with the text the user sees.
  virtual Result<std::unique_ptr<PrintQueue>> open_queue(const std::string& printer) = 0;
};

// The printing service of this system (CUPS).
PrintBackend& system_print_backend();

// The non-empty ones of the texts joined with " · "; nothing when all are empty.
std::optional<std::string> join_printer_info(const std::vector<std::string>& parts);

}  // namespace varnel
