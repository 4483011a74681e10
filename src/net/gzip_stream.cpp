#include "net/gzip_stream.h"

#include <zlib.h>

namespace varnel {

struct GzipStream::State {
  z_stream z{};
  bool in_member = false;  // inside a member that has not ended yet
};

GzipStream::GzipStream() : state_(std::make_unique<State>()) {
  // 16 + MAX_WBITS: a gzip wrapper, not a bare zlib stream.
  if (inflateInit2(&state_->z, 16 + MAX_WBITS) != Z_OK) error_ = "could not start the gzip decoder";
}

GzipStream::~GzipStream() { inflateEnd(&state_->z); }

bool GzipStream::feed(const std::uint8_t* data, std::size_t size, Bytes& out) {
  if (!error_.empty()) return false;
  z_stream& z = state_->z;
  z.next_in = const_cast<Bytef*>(data);
  z.avail_in = static_cast<uInt>(size);
  std::uint8_t chunk[16384];
  // Until all input is taken and the decoder has nothing more to give.
  do {
    if (z.avail_in > 0) state_->in_member = true;
    z.next_out = chunk;
    z.avail_out = sizeof chunk;
    int result = inflate(&z, Z_NO_FLUSH);
    out.insert(out.end(), chunk, chunk + (sizeof chunk - z.avail_out));
    if (result == Z_STREAM_END) {
      state_->in_member = false;
      inflateReset(&z);  // another member may follow
      continue;
    }
    if (result == Z_BUF_ERROR) break;  // no progress possible without more input
    if (result != Z_OK) {
      error_ = z.msg ? z.msg : "invalid gzip data";
      return false;
    }
  } while (z.avail_in > 0 || z.avail_out == 0);
  return true;
}

bool GzipStream::finish() {
  if (!error_.empty()) return false;
  if (state_->in_member) {
    error_ = "unexpected end of file";
    return false;
  }
  return true;
}

}  // namespace varnel
