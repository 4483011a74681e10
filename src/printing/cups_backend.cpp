// Printing through the CUPS scheduler (the one cupsServer() names: CUPS_SERVER,
// client.conf or the local default). Every call opens its own connection.
#include <cups/cups.h>
#include <unistd.h>

#include <memory>

#include "printing/print_backend.h"
#include "printing/print_error.h"

namespace varnel {
namespace {

// Thirty seconds, the connect timeout httpConnect2 takes in milliseconds.
constexpr int kConnectTimeoutMs = 30000;

struct HttpDeleter {
  void operator()(http_t* http) const { httpClose(http); }
};
using Connection = std::unique_ptr<http_t, HttpDeleter>;

// cupsFreeDests needs the count that cupsGetDests2 returned, so the deleter carries it.
struct DestsDeleter {
  int count;
  void operator()(cups_dest_t* dests) const { cupsFreeDests(count, dests); }
};

// Blocks until connected or the timeout passes; a null pointer means no connection, and every
// caller checks for it.
Connection connect_scheduler() {
  return Connection(
      httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, kConnectTimeoutMs, nullptr));
}

// Statuses above the last successful IPP code are errors, so IPP_STATUS_ERROR_NOT_FOUND counts as
// failed here.
bool request_failed(ipp_status_t status) { return status > IPP_STATUS_OK_EVENTS_COMPLETE; }

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// An option the destination lacks yields empty text, which join_printer_info then leaves out.
std::string option_text(const cups_dest_t& dest, const char* name) {
  const char* value = cupsGetOption(name, dest.num_options, dest.options);
  return value ? value : "";
}

// Owns the connection and the one destination open_queue found, which the destructor frees as a
// one-element array.
class CupsQueue final : public PrintQueue {
 public:
  CupsQueue(Connection http, cups_dest_t* dest) : http_(std::move(http)), dest_(dest) {}
  ~CupsQueue() override { cupsFreeDests(1, dest_); }

  Result<std::string> submit_pdf(const JobTicket& ticket, int pdf_fd) override {
    using R = Result<std::string>;
    // The printer's saved settings first (those of its instance included), then the ticket's.
    cups_option_t* options = nullptr;
    int count = 0;
    for (int i = 0; i < dest_->num_options; ++i) {
      count = cupsAddOption(dest_->options[i].name, dest_->options[i].value, count, &options);
    }
    // cupsAddOption replaces an option of the same name and returns the new count, so ticket
    // options added after the saved ones override them.
    for (const auto& [name, value] : ticket.options) count = cupsAddOption(name.c_str(), value.c_str(), count, &options);
    const char* title = ticket.job_name.c_str();
    int job = cupsCreateJob(http_.get(), dest_->name, title, count, options);
    // The option list is only needed by the create request; from here on each failure cancels the
    // created job.
    cupsFreeOptions(count, options);
    if (job <= 0) return R::failure("The printer refused the print job");

    if (cupsStartDocument(http_.get(), dest_->name, job, title, CUPS_FORMAT_PDF, 1) != HTTP_STATUS_CONTINUE) {
      return R::failure(cancel(job, "The printer refused the print job"));
    }
    // Sends the file in 64 KiB chunks from its current offset; an interrupted read is retried, and
    // any other read error cancels the job.
    char chunk[1 << 16];
    while (true) {
      ssize_t n = ::read(pdf_fd, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return R::failure(cancel(job, io_error(errno)));
      if (n == 0) break;
      if (http_status_t status = cupsWriteRequestData(http_.get(), chunk, static_cast<std::size_t>(n));
          status != HTTP_STATUS_CONTINUE) {
        return R::failure(cancel(job, not_accepted(httpStatus(status))));  // e.g. "Request Entity Too Large"
      }
    }
    // The job only counts as sent once the scheduler has accepted the whole document.
    if (request_failed(cupsFinishDocument(http_.get(), dest_->name))) {
      return R::failure(cancel(job, not_accepted(cupsLastErrorString())));
    }
    return std::to_string(job);
  }

 private:
  static std::string not_accepted(const char* reason) {
    return std::string("The printer did not accept the print job: ") + reason;
  }

  // Cancels the job over a fresh connection: the current one may be in the middle of
  // an upload, and finishing that upload would let a partial document print.
  std::string cancel(int job, std::string failure) {
    // Assigning http_ closes the busy connection; when reconnecting fails no cancel is sent, and
    // the failure text is returned either way.
    http_ = connect_scheduler();
    if (http_) cupsCancelJob2(http_.get(), dest_->name, job, 0);
    return failure;
  }

  Connection http_;
  cups_dest_t* dest_;
};

class CupsBackend final : public PrintBackend {
 public:
  // Each call opens its own connection; a not-found status means there are no destinations and
  // gives an empty list rather than a failure.
  Result<std::vector<PrinterEntry>> list_printers() override {
    using R = Result<std::vector<PrinterEntry>>;
    Connection http = connect_scheduler();
    if (!http) return R::failure("Could not enumerate printers");
    cups_dest_t* dests = nullptr;
    int count = cupsGetDests2(http.get(), &dests);
    // Ownership is taken before the status check so the array is freed on every return.
    std::unique_ptr<cups_dest_t, DestsDeleter> owned(dests, DestsDeleter{count});
    ipp_status_t status = cupsLastError();
    if (request_failed(status) && status != IPP_STATUS_ERROR_NOT_FOUND) return R::failure("Could not enumerate printers");

    std::vector<PrinterEntry> printers;
    for (int i = 0; i < count; ++i) {
      const cups_dest_t& dest = dests[i];
      if (!dest.name || !*dest.name) continue;
      PrinterEntry entry;
      entry.name = dest.name;
      // An instance is shown as queue/instance, the form open_queue splits again.
      if (dest.instance && *dest.instance) entry.name += std::string("/") + dest.instance;
      entry.display_name = entry.name;
      entry.is_default = dest.is_default != 0;
      entry.info = join_printer_info({option_text(dest, "printer-location"), option_text(dest, "printer-info"),
                                      option_text(dest, "printer-make-and-model")});
      printers.push_back(std::move(entry));
    }
    return printers;
  }

  Result<std::unique_ptr<PrintQueue>> open_queue(const std::string& printer) override {
    using R = Result<std::unique_ptr<PrintQueue>>;
    // "queue/instance" names an instance: the queue with the user's saved settings.
    auto slash = printer.find('/');
    // office/duplex gives name office and instance duplex; office alone gives an empty instance;
    // /duplex gives an empty name, which fails without a lookup.
    std::string name = printer.substr(0, slash);
    std::string instance = slash == std::string::npos ? "" : printer.substr(slash + 1);

    Connection http = connect_scheduler();
    if (!http) return R::failure("Could not connect to printer " + quoted(printer));
    cups_dest_t* dest =
        name.empty() ? nullptr : cupsGetNamedDest(http.get(), name.c_str(), instance.empty() ? nullptr : instance.c_str());
    if (!dest) return R::failure("Could not open printer " + quoted(printer));
    // The connection moves into the queue, which sends the job over it.
    return std::unique_ptr<PrintQueue>(std::make_unique<CupsQueue>(std::move(http), dest));
  }
};

}  // namespace

// One backend for the process, built on first use; it keeps no state between calls.
PrintBackend& system_print_backend() {
  static CupsBackend backend;
  return backend;
}

}  // namespace varnel
