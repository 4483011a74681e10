// The options record of both print commands and the checks every print job passes
// before any printer is asked.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/invoke.h"

namespace varnel {

// `PrintOptionsDto` as the interface sends it (JSON keys in comments).
struct PrintOptions {
  std::string printer;                     // printer: a printer list entry's name
  std::uint32_t copies = 1;                // copies: of the whole set of pages
  std::string job_name;                    // jobName
  double paper_w_mm = 0;                   // paperWMm: width > height means landscape
  double paper_h_mm = 0;                   // paperHMm
  std::optional<std::string> media;        // media: the interface's name for the paper
  std::vector<std::string> extra_options;  // extraOptions: "name=value" words
};

// Reads the record; unknown keys are ignored. The failure text is the reason alone,
// e.g. "missing field `printer`".
Result<PrintOptions> read_print_options(const Json& object);

// Each returns the failure text, or nothing when the value passes.
std::optional<std::string> validate_printer_name(std::string_view name);  // "Invalid printer name"
std::optional<std::string> check_raster_dpi(double dpi);                // "Invalid raster DPI"
std::optional<std::string> check_paper_size(double width_mm, double height_mm);

// 0 prints one copy; more than 999 prints 999.
std::uint32_t effective_copies(std::uint32_t copies);

// The name a job carries: control characters removed, at most 255 bytes (cut at a
// character boundary), "Varnel" when nothing is left.
std::string clean_job_name(std::string_view job_name);

using PrinterOption = std::pair<std::string, std::string>;

// Splits "name=value" words into pairs. A name starts with a letter or digit and holds
// only letters, digits, "_", "." and "-"; a value holds no control character.
Result<std::vector<PrinterOption>> parse_extra_options(const std::vector<std::string>& words);

}  // namespace varnel
