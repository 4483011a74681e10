// Turns the page pictures of a raster print into one PDF document: every picture
// at exactly its own size (its pixels at 72/dpi points), top left on a page of the
// sheet's size.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace varnel {

struct RasterDocument {
  std::vector<std::string> paths;  // one PNG or JPEG page each, chosen by the extension
  double dpi = 300;
  double paper_w_mm = 0;
  double paper_h_mm = 0;
  std::uint32_t copies = 1;  // the whole set is repeated, so copies come out collated
  std::string title;
};

// Writes the document to `fd`; answers the failure text, or nothing on success.
// An unreadable page fails with "Could not read page image: " and the reason.
std::optional<std::string> write_raster_pdf(const RasterDocument& document, int fd);

}  // namespace varnel
