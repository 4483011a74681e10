#include "printing/print_jobs.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "lib/args.h"
#include "printing/paper_sizes.h"
#include "printing/print_error.h"
#include "printing/raster_document.h"

namespace varnel {
namespace {

// A file descriptor closed when it goes out of scope.
class FileHandle {
 public:
  explicit FileHandle(int fd) : fd_(fd) {}
  ~FileHandle() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// An unnamed file in the temporary folder; it vanishes with its descriptor.
Result<int> open_scratch_file() {
  std::error_code ignored;
  std::string folder = std::filesystem::temp_directory_path(ignored).string();
  if (folder.empty()) folder = "/tmp";
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  std::string pattern = folder + "/varnel-print-XXXXXX";
  fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return Result<int>::failure(io_error(errno));
  ::unlink(pattern.c_str());
  return fd;
}


// A record that cannot be read fails as an argument of the command.
Result<PrintOptions> read_options(const std::string& command, const Json& json) {
  auto options = read_print_options(json);
  if (!options) {
    return Result<PrintOptions>::failure("invalid args `options` for command `" + command + "`: " + options.error());
  }
  return options;
}

// The checks after the command's own (printer name, resolution, pages): paper size,
// then the extra options.
Result<JobTicket> make_ticket(const PrintOptions& options, PrintDocument document) {
  if (auto bad = check_paper_size(options.paper_w_mm, options.paper_h_mm)) return Result<JobTicket>::failure(*bad);
  auto extra = parse_extra_options(options.extra_options);
  if (!extra) return Result<JobTicket>::failure(extra.error());
  return JobTicket{clean_job_name(options.job_name), job_options(options, *extra, document)};
}

Answer answer_job(Result<std::string> job) {
  if (!job) return Answer::reject(job.error());
  return Answer::value(*job);
}

}  // namespace

std::optional<std::string> join_printer_info(const std::vector<std::string>& parts) {
  std::string joined;
  for (const auto& part : parts) {
    if (part.empty()) continue;
    if (!joined.empty()) joined += " \xC2\xB7 ";
    joined += part;
  }
  if (joined.empty()) return std::nullopt;
  return joined;
}

std::vector<PrinterOption> job_options(const PrintOptions& options, const std::vector<PrinterOption>& extra,
                                       PrintDocument document) {
  std::vector<PrinterOption> all = extra;
  all.emplace_back("media", media_for_sheet(options.paper_w_mm, options.paper_h_mm));
  // Pages are drawn at their exact size; the printer must not fit them to its margins.
  all.emplace_back("print-scaling", "none");
  if (document == PrintDocument::Raster) {
    // Not every queue honours copies, so the document already holds them.
    all.emplace_back("copies", "1");
  } else {
    all.emplace_back("copies", std::to_string(effective_copies(options.copies)));
    all.emplace_back("multiple-document-handling", "separate-documents-collated-copies");
  }
  return all;
}

Answer list_printers_with(PrintBackend& backend) {
  auto printers = backend.list_printers();
  if (!printers) return Answer::reject(printers.error());
  Json list = Json::array();
  for (const auto& printer : *printers) {
    list.push_back({{"name", printer.name},
                    {"displayName", printer.display_name},
                    {"isDefault", printer.is_default},
                    {"info", printer.info ? Json(*printer.info) : Json(nullptr)}});
  }
  return Answer::value(std::move(list));
}

Answer print_raster_job(PrintBackend& backend, const std::string& command, const std::vector<std::string>& paths,
                         double dpi, const Json& json) {
  VARNEL_TRY(options, read_options(command, json));
  if (auto bad = validate_printer_name(options.printer)) return Answer::reject(*bad);
  if (auto bad = check_raster_dpi(dpi)) return Answer::reject(*bad);
  if (paths.empty()) return Answer::reject("Nothing to print");
  VARNEL_TRY(ticket, make_ticket(options, PrintDocument::Raster));

  VARNEL_TRY(queue, backend.open_queue(options.printer));
  // The document is complete before the job exists, so an unreadable page leaves
  // nothing in the printer's queue.
  VARNEL_TRY(scratch_fd, open_scratch_file());
  FileHandle scratch(scratch_fd);
  RasterDocument document{paths, dpi, options.paper_w_mm, options.paper_h_mm, effective_copies(options.copies),
                          ticket.job_name};
  if (auto failed = write_raster_pdf(document, scratch.get())) return Answer::reject(*failed);
  if (::lseek(scratch.get(), 0, SEEK_SET) < 0) return Answer::reject(io_error(errno));
  return answer_job(queue->submit_pdf(ticket, scratch.get()));
}

Answer print_pdf_with(PrintBackend& backend, const std::string& command, const std::string& path, const Json& json) {
  VARNEL_TRY(options, read_options(command, json));
  if (auto bad = validate_printer_name(options.printer)) return Answer::reject(*bad);
  VARNEL_TRY(ticket, make_ticket(options, PrintDocument::Pdf));

  VARNEL_TRY(queue, backend.open_queue(options.printer));
  FileHandle pdf(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (pdf.get() < 0) return Answer::reject(io_error(errno));
  return answer_job(queue->submit_pdf(ticket, pdf.get()));
}

}  // namespace varnel
