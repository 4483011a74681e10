/*
 * Matches a sheet's sides against six standard papers in either orientation and names the media a
 * printer should use, falling back to a custom PWG name built from the rounded sizes.
 */
#include "printing/paper_sizes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace varnel {
namespace {

constexpr double kMatchTolerance = 1.0;  // mm, exclusive

// Hundredths of a millimetre without trailing zeros: 100, 100.5, 101.6, 100.25.
std::string format_mm(double mm) {
  // Rounding to hundredths comes first, so 101.6 becomes 10160 and prints as 101.6, while 100.254
  // becomes 10025 and prints as 100.25.
  long long hundredths = std::llround(mm * 100);
  char text[32];
  if (hundredths % 100 == 0) {
    std::snprintf(text, sizeof text, "%lld", hundredths / 100);
  } else if (hundredths % 10 == 0) {
    std::snprintf(text, sizeof text, "%lld.%lld", hundredths / 100, hundredths % 100 / 10);
  } else {
    std::snprintf(text, sizeof text, "%lld.%02lld", hundredths / 100, hundredths % 100);
  }
  return text;
}

}  // namespace

const std::array<StandardPaper, 6>& standard_paper_sizes() {
  static const std::array<StandardPaper, 6> table = {{
      {"Letter", 215.9, 279.4, "na_letter_8.5x11in"},
      {"Legal", 215.9, 355.6, "na_legal_8.5x14in"},
      {"Tabloid", 279.4, 431.8, "na_ledger_11x17in"},
      {"A3", 297, 420, "iso_a3_297x420mm"},
      {"A4", 210, 297, "iso_a4_210x297mm"},
      {"A5", 148, 210, "iso_a5_148x210mm"},
  }};
  return table;
}

const StandardPaper* match_standard_paper(double width_mm, double height_mm) {
  double short_side = std::min(width_mm, height_mm);
  double long_side = std::max(width_mm, height_mm);
  for (const auto& paper : standard_paper_sizes()) {
    // Both sides must differ by strictly less than 1 mm: 210.9 x 297 matches A4, but 211 x 297
    // does not.
    if (std::abs(paper.short_mm - short_side) < kMatchTolerance &&
        std::abs(paper.long_mm - long_side) < kMatchTolerance) {
      return &paper;
    }
  }
  return nullptr;
}

std::string media_for_sheet(double width_mm, double height_mm) {
  if (const StandardPaper* paper = match_standard_paper(width_mm, height_mm)) return paper->media;
  std::string size = format_mm(std::min(width_mm, height_mm)) + "x" + format_mm(std::max(width_mm, height_mm)) + "mm";
  // The same size repeats as the name's second part, so a 150 x 100 sheet gives
  // custom_100x150mm_100x150mm.
  return "custom_" + size + "_" + size;
}

}  // namespace varnel
