/*
 * Renders a raster print's page pictures into a PDF streamed to a file descriptor.
 * write_raster_pdf opens a cairo PDF surface of the sheet's size that writes through write_to_fd,
 * whose FdSink records the system error of a failed write. Each page is decoded by
 * read_page_image: the whole file is read, the header size is checked, gdk-pixbuf decodes it, and
 * the pixels are copied into an opaque cairo image. Each page is then tagged, scaled to points and
 * painted at the top left. Copies repeat the whole page loop and reuse decoded pages kept within a
 * memory budget; the first failure stops both loops, but the document is still finished.
 */
#include "printing/raster_document.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <fcntl.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

#include "lib/invoke.h"
#include "printing/paper_sizes.h"
#include "printing/print_error.h"

namespace varnel {
namespace {

// The largest decoded picture accepted, and cairo's largest image side.
constexpr std::uint64_t kDecodeLimitBytes = 512ull << 20;
constexpr int kLargestImageSide = 32767;
// Decoded pages are kept for the later copies while they fit in this much memory.
constexpr std::uint64_t kPageCacheBytes = 256ull << 20;

struct SurfaceDeleter {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

struct GObjectDeleter {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectDeleter>;

std::string page_image_error(const std::string& reason) { return "Could not read page image: " + reason; }

// The loader type for the file name's extension, or null.
const char* loader_type_for(const std::string& path) {
  // Finds the last dot or slash; if the slash comes last, the file name has no dot. So
  // "/tmp/page.PNG" gives "png" and "/tmp/a.b/page" gives null.
  auto dot = path.find_last_of("./");
  if (dot == std::string::npos || path[dot] != '.') return nullptr;
  std::string extension = path.substr(dot + 1);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension == "png") return "png";
  if (extension == "jpg" || extension == "jpeg") return "jpeg";
  return nullptr;
}

// Reads in 64 KiB chunks until end of file and retries reads cut short by a signal. errno is saved
// before close, so the failure text names the read's own error.
Result<std::vector<std::uint8_t>> read_whole_file(const std::string& path) {
  using R = Result<std::vector<std::uint8_t>>;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return R::failure(os_error_text(errno));
  std::vector<std::uint8_t> bytes;
  std::uint8_t chunk[1 << 16];
  while (true) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int error = errno;
      ::close(fd);
      return R::failure(os_error_text(error));
    }
    if (n == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  ::close(fd);
  return bytes;
}

// Decodes a page picture into an opaque cairo image. An alpha channel is dropped,
// not composited: pages are rendered opaque, so the colour channels are the page.
Result<Surface> read_page_image(const std::string& path) {
  using R = Result<Surface>;
  const char* type = loader_type_for(path);
  if (!type) return R::failure(page_image_error("The image format could not be determined"));
  auto bytes = read_whole_file(path);
  if (!bytes) return R::failure(page_image_error(bytes.error()));

  // Check the size from the header before the decoder allocates the picture.
  int width = 0, height = 0;
  // When the header cannot be read, this check is skipped and the decoder decides. Example: 12000
  // × 12000 pixels is under the side limit but needs 576,000,000 bytes at 4 per pixel, over the
  // 536,870,912 allowed, so it is refused.
  if (gdk_pixbuf_get_file_info(path.c_str(), &width, &height) &&
      (width > kLargestImageSide || height > kLargestImageSide ||
       std::uint64_t(width) * std::uint64_t(height) * 4 > kDecodeLimitBytes)) {
    return R::failure(page_image_error("the picture of " + std::to_string(width) + " × " + std::to_string(height) +
                                       " pixels is too large to print"));
  }

  GError* error = nullptr;
  GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type(type, &error));
  if (!loader) {
    std::string reason = error ? error->message : "no decoder for this format";
    g_clear_error(&error);
    return R::failure(page_image_error(reason));
  }
  // If the write fails, the close gets no GError slot, so `error` keeps the write's message.
  bool written = gdk_pixbuf_loader_write(loader.get(), bytes->data(), bytes->size(), &error);
  // Close even after a failed write, so the loader is finished before it is freed.
  bool closed = gdk_pixbuf_loader_close(loader.get(), written ? &error : nullptr);
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());
  if (!written || !closed || !pixbuf) {
    std::string reason = error ? error->message : "the picture could not be decoded";
    g_clear_error(&error);
    return R::failure(page_image_error(reason));
  }

  width = gdk_pixbuf_get_width(pixbuf);
  height = gdk_pixbuf_get_height(pixbuf);
  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
    return R::failure(page_image_error(cairo_status_to_string(cairo_surface_status(surface.get()))));
  }
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const int source_stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guint8* source = gdk_pixbuf_read_pixels(pixbuf);
  unsigned char* target = cairo_image_surface_get_data(surface.get());
  const int target_stride = cairo_image_surface_get_stride(surface.get());
  // cairo needs a flush before its pixel data is written directly and mark_dirty afterwards, so
  // the surface picks up the new pixels.
  cairo_surface_flush(surface.get());
  for (int y = 0; y < height; ++y) {
    const guint8* in = source + std::size_t(y) * source_stride;
    auto* out = reinterpret_cast<std::uint32_t*>(target + std::size_t(y) * target_stride);
    for (int x = 0; x < width; ++x, in += channels) {
      // RGB24 stores a pixel as a native 32-bit 0xXXRRGGBB word. Red, green and blue come from the
      // first three bytes, and with 4 channels the alpha byte is stepped over. Example: bytes 10
      // 20 30 give 0xFF102030.
      out[x] = 0xFF000000u | std::uint32_t(in[0]) << 16 | std::uint32_t(in[1]) << 8 | in[2];
    }
  }
  cairo_surface_mark_dirty(surface.get());
  return surface;
}

// The descriptor is borrowed and not closed here. `error` keeps the errno of a failed write so the
// failure text gives the system's reason rather than cairo's general write error.
struct FdSink {
  int fd;
  int error = 0;
};

// Loops until every byte is written, since write may take only part of the buffer. A signal causes
// a retry, and a write of zero bytes is reported as EIO.
cairo_status_t write_to_fd(void* closure, const unsigned char* data, unsigned int length) {
  auto* sink = static_cast<FdSink*>(closure);
  while (length > 0) {
    ssize_t n = ::write(sink->fd, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      sink->error = n < 0 ? errno : EIO;
      return CAIRO_STATUS_WRITE_ERROR;
    }
    data += n;
    length -= static_cast<unsigned int>(n);
  }
  return CAIRO_STATUS_SUCCESS;
}

std::optional<std::string> document_error(cairo_status_t status, const FdSink& sink) {
  if (sink.error) return io_error(sink.error);
  return std::string("Could not write the print document: ") + cairo_status_to_string(status);
}

// Marks the page's picture so a repeated page refers to the picture already in the
// document instead of embedding it once per copy.
void tag_page(cairo_surface_t* surface, std::size_t index) {
  // Every copy of page i carries the same id. cairo receives its own g_strdup copy and frees it
  // with g_free when the mime data is dropped; the length passed excludes the terminating NUL.
  std::string id = "varnel-page-" + std::to_string(index);
  auto* copy = static_cast<char*>(g_strdup(id.c_str()));
  cairo_surface_set_mime_data(surface, CAIRO_MIME_TYPE_UNIQUE_ID, reinterpret_cast<unsigned char*>(copy), id.size(),
                              g_free, copy);
}

}  // namespace

std::optional<std::string> write_raster_pdf(const RasterDocument& document, int fd) {
  FdSink sink{fd};
  Surface pdf(cairo_pdf_surface_create_for_stream(write_to_fd, &sink, mm_to_points(document.paper_w_mm),
                                                  mm_to_points(document.paper_h_mm)));
  if (auto status = cairo_surface_status(pdf.get()); status != CAIRO_STATUS_SUCCESS) {
    return document_error(status, sink);
  }
  cairo_pdf_surface_set_metadata(pdf.get(), CAIRO_PDF_METADATA_TITLE, document.title.c_str());
  cairo_pdf_surface_set_metadata(pdf.get(), CAIRO_PDF_METADATA_CREATOR, "Varnel");
  cairo_t* cr = cairo_create(pdf.get());
  // Points per pixel: at 300 dpi this is 72/300 = 0.24, so a picture 2480 pixels wide becomes
  // 595.2 points, about 210 mm.
  const double scale = pixels_to_points(1, document.dpi);

  std::vector<Surface> kept(document.paths.size());
  std::uint64_t kept_bytes = 0;
  std::optional<std::string> failure;
  // The copy loop is outside the page loop, so the output runs pages 1..n, then 1..n again for
  // each further copy.
  for (std::uint32_t copy = 0; copy < document.copies && !failure; ++copy) {
    for (std::size_t i = 0; i < document.paths.size() && !failure; ++i) {
      // A page that is not kept is decoded again on every copy; `decoded` frees it at the end of
      // the iteration.
      Surface decoded;
      cairo_surface_t* page = kept[i].get();
      if (!page) {
        auto image = read_page_image(document.paths[i]);
        if (!image) {
          failure = image.error();
          break;
        }
        decoded = std::move(*image);
        page = decoded.get();
        tag_page(page, i);
        // Example: a 2480 × 3508 page has stride 9920, so it takes 34,799,360 bytes, and seven
        // such pages fit in the 256 MiB budget.
        auto bytes = std::uint64_t(cairo_image_surface_get_stride(page)) * cairo_image_surface_get_height(page);
        // Only documents with more than one copy keep pages, since a single copy never paints a
        // page twice. Pages that do not fit stay uncached.
        if (document.copies > 1 && kept_bytes + bytes <= kPageCacheBytes) {
          kept_bytes += bytes;
          kept[i] = std::move(decoded);
        }
      }
      cairo_save(cr);
      cairo_scale(cr, scale, scale);
      cairo_set_source_surface(cr, page, 0, 0);
      cairo_paint(cr);
      cairo_restore(cr);
      cairo_show_page(cr);
      if (auto status = cairo_status(cr); status != CAIRO_STATUS_SUCCESS) failure = document_error(status, sink);
    }
  }
  // The context and surface are finished even after a failure. Finishing writes out the rest of
  // the document, so the surface status is checked afterwards, but an earlier failure is returned
  // first.
  cairo_destroy(cr);
  cairo_surface_finish(pdf.get());
  if (failure) return failure;
  if (auto status = cairo_surface_status(pdf.get()); status != CAIRO_STATUS_SUCCESS) {
    return document_error(status, sink);
  }
  return std::nullopt;
}

}  // namespace varnel
