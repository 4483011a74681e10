// The standard sheets that printing names, the media name a sheet is printed on,
// and the lengths of the print document.
#pragma once

#include <array>
#include <string>

namespace varnel {

struct StandardPaper {
  const char* name;
  double short_mm;
  double long_mm;
  const char* media;  // the PWG media name CUPS and IPP printers know
};

const std::array<StandardPaper, 6>& standard_paper_sizes();

// The first standard sheet whose sides each differ from the sheet's by less than
// 1.0 mm, whichever way round the sheet lies; null when none does.
const StandardPaper* match_standard_paper(double width_mm, double height_mm);

// The standard sheet's media name, else a custom size short side × long side in mm
// to 0.01 mm ("custom_100x150mm_100x150mm").
std::string media_for_sheet(double width_mm, double height_mm);

constexpr double kPointsPerInch = 72.0;
constexpr double kMmPerInch = 25.4;

constexpr double mm_to_points(double mm) { return mm * kPointsPerInch / kMmPerInch; }

// A page picture of `pixels` at `dpi` spans this many points on paper.
constexpr double pixels_to_points(double pixels, double dpi) { return pixels * kPointsPerInch / dpi; }

}  // namespace varnel
