/*
 * Turns the interface's print options JSON into a PrintOptions record and supplies the checks and
 * clean-ups a job passes before any printer is asked. read_print_options takes the required fields
 * in a fixed order (printer, copies, jobName, paperWMm, paperHMm), so the first missing or
 * mistyped one is the failure reported. It then reads the optional media and extraOptions, where
 * null reads as absent. The other functions stand alone, and the caller applies them to the
 * record's fields. control_length is shared by has_control and clean_job_name, so rejecting and
 * stripping agree on which bytes count as control characters.
 */
#include "printing/print_options.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace varnel {
namespace {

// Sheets larger than this do not fit a PDF page (200 inches a side).
constexpr double kLargestPaperMm = 5080.0;
constexpr std::size_t kLongestPrinterName = 512;
constexpr std::size_t kLongestJobName = 255;  // the longest IPP name value

std::string missing(const char* key) { return std::string("missing field `") + key + "`"; }
std::string wrong_type(const char* key, const char* expected, const Json& value) {
  return std::string("invalid type for field `") + key + "`: expected " + expected + ", found " + value.type_name();
}

// Returns a pointer into `object`, or null only when the key is absent. A JSON null is a present
// value, so a required field set to null fails as a wrong type, not as missing.
const Json* field(const Json& object, const char* key) {
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

Result<std::string> required_text(const Json& object, const char* key) {
  const Json* value = field(object, key);
  if (!value) return Result<std::string>::failure(missing(key));
  if (!value->is_string()) return Result<std::string>::failure(wrong_type(key, "a string", *value));
  return value->get<std::string>();
}

Result<double> required_number(const Json& object, const char* key) {
  const Json* value = field(object, key);
  if (!value) return Result<double>::failure(missing(key));
  if (!value->is_number()) return Result<double>::failure(wrong_type(key, "a number", *value));
  return value->get<double>();
}

// Accepts each JSON number kind that holds a whole value from 0 to 4294967295: 7 and 7.0 both give
// 7, while -1 or 2.5 fail with the range text and "7" fails with the type text.
Result<std::uint32_t> required_u32(const Json& object, const char* key) {
  using R = Result<std::uint32_t>;
  const Json* value = field(object, key);
  if (!value) return R::failure(missing(key));
  constexpr double top = std::numeric_limits<std::uint32_t>::max();
  if (value->is_number_unsigned() && value->get<std::uint64_t>() <= top) return value->get<std::uint32_t>();
  if (value->is_number_integer() && value->get<std::int64_t>() >= 0 && value->get<std::int64_t>() <= top) {
    return static_cast<std::uint32_t>(value->get<std::int64_t>());
  }
  if (value->is_number_float()) {
    double d = value->get<double>();
    if (d >= 0 && d <= top && std::floor(d) == d) return static_cast<std::uint32_t>(d);
  }
  if (value->is_number()) {
    return R::failure("invalid value for field `" + std::string(key) + "`: " + value->dump() +
                      ", expected an integer from 0 to 4294967295");
  }
  return R::failure(wrong_type(key, "an unsigned integer", *value));
}

// A byte that starts a control character: C0, DEL, or the lead byte 0xC2 of C1
// (U+0080..U+009F are encoded C2 80..C2 9F). `at` must index text.
std::size_t control_length(std::string_view text, std::size_t at) {
  // Returns how many bytes the control character at `at` spans: 1 for C0 or DEL, 2 for a C1 pair
  // such as C2 85, and 0 otherwise. A C2 as the last byte counts as no control.
  auto c = static_cast<unsigned char>(text[at]);
  if (c < 0x20 || c == 0x7F) return 1;
  if (c == 0xC2 && at + 1 < text.size()) {
    auto next = static_cast<unsigned char>(text[at + 1]);
    if (next >= 0x80 && next <= 0x9F) return 2;
  }
  return 0;
}

bool has_control(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (control_length(text, i)) return true;
  }
  return false;
}

bool option_name_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
         c == '-';
}

// The first character must be a letter or digit and the rest any name character, so "media-col.x"
// passes while "-x", "_x" and the empty name fail.
bool valid_option_name(std::string_view name) {
  if (name.empty() || !option_name_char(name[0]) || name[0] == '_' || name[0] == '.' || name[0] == '-') return false;
  return std::all_of(name.begin(), name.end(), option_name_char);
}

}  // namespace

Result<PrintOptions> read_print_options(const Json& object) {
  using R = Result<PrintOptions>;
  PrintOptions options;
  auto printer = required_text(object, "printer");
  if (!printer) return R::failure(printer.error());
  options.printer = std::move(*printer);
  auto copies = required_u32(object, "copies");
  if (!copies) return R::failure(copies.error());
  options.copies = *copies;
  auto job_name = required_text(object, "jobName");
  if (!job_name) return R::failure(job_name.error());
  options.job_name = std::move(*job_name);
  auto width = required_number(object, "paperWMm");
  if (!width) return R::failure(width.error());
  options.paper_w_mm = *width;
  auto height = required_number(object, "paperHMm");
  if (!height) return R::failure(height.error());
  options.paper_h_mm = *height;

  if (const Json* media = field(object, "media"); media && !media->is_null()) {
    if (!media->is_string()) return R::failure(wrong_type("media", "a string", *media));
    options.media = media->get<std::string>();
  }
  if (const Json* extra = field(object, "extraOptions"); extra && !extra->is_null()) {
    if (!extra->is_array()) return R::failure(wrong_type("extraOptions", "a list of strings", *extra));
    // The first non-string element fails the whole record. The words are stored unsplit, and
    // parse_extra_options checks them later.
    for (const auto& word : *extra) {
      if (!word.is_string()) return R::failure(wrong_type("extraOptions", "a list of strings", word));
      options.extra_options.push_back(word.get<std::string>());
    }
  }
  return options;
}

std::optional<std::string> validate_printer_name(std::string_view name) {
  // Names reach the scheduler and its log; a leading "-" would read as a command-line flag.
  if (name.empty() || name.size() > kLongestPrinterName || name.front() == '-' || has_control(name)) {
    return "Invalid printer name";
  }
  return std::nullopt;
}

std::optional<std::string> check_raster_dpi(double dpi) {
  if (!(dpi > 10 && dpi < 5000)) return "Invalid raster DPI";  // also refuses NaN
  return std::nullopt;
}

std::optional<std::string> check_paper_size(double width_mm, double height_mm) {
  // Both sides must be above 0 and at most 5080 mm. NaN fails both comparisons, so it is refused
  // too.
  auto usable = [](double mm) { return mm > 0 && mm <= kLargestPaperMm; };
  if (!usable(width_mm) || !usable(height_mm)) return "Invalid paper size";
  return std::nullopt;
}

std::uint32_t effective_copies(std::uint32_t copies) { return copies == 0 ? 1 : std::min<std::uint32_t>(copies, 999); }

std::string clean_job_name(std::string_view job_name) {
  // sanitize_utf8 runs first. Then each sequence control_length flags is skipped whole, so a C1
  // pair never leaves a stray lead or continuation byte behind.
  std::string valid = sanitize_utf8(job_name);
  std::string name;
  name.reserve(valid.size());
  for (std::size_t i = 0; i < valid.size();) {
    if (std::size_t skip = control_length(valid, i)) {
      i += skip;
      continue;
    }
    name.push_back(valid[i++]);
  }
  // When name[255] is a continuation byte, the cut moves back to that character's lead byte. For
  // example, a two-byte character at bytes 254 and 255 makes the cut 254, so the character is
  // dropped whole.
  if (name.size() > kLongestJobName) {
    std::size_t cut = kLongestJobName;
    // Step back over continuation bytes so no character is cut in two.
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  return name.empty() ? "Varnel" : name;
}

Result<std::vector<PrinterOption>> parse_extra_options(const std::vector<std::string>& words) {
  using R = Result<std::vector<PrinterOption>>;
  std::vector<PrinterOption> pairs;
  for (const auto& word : words) {
    // Splits at the first "=": "a=b=c" gives name "a" and value "b=c", "a=" gives an empty value,
    // which passes, and "=x" gives an empty name, which fails.
    auto equals = word.find('=');
    if (equals == std::string::npos) {
      return R::failure("Invalid printer option \"" + sanitize_utf8(word) + "\": expected name=value");
    }
    std::string name = word.substr(0, equals);
    std::string value = word.substr(equals + 1);
    // The first bad word fails the whole list. The echoed word goes through sanitize_utf8, while a
    // name that passed the check is plain ASCII and is echoed as is.
    if (!valid_option_name(name)) return R::failure("Invalid printer option name \"" + sanitize_utf8(name) + "\"");
    if (has_control(value)) return R::failure("Invalid value for printer option \"" + name + "\"");
    pairs.emplace_back(std::move(name), std::move(value));
  }
  return pairs;
}

}  // namespace varnel
