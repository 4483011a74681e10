// Decodes a gzip body as it arrives (several gzip members in a row included).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "lib/invoke.h"

namespace varnel {

class GzipStream {
 public:
  GzipStream();
  ~GzipStream();
  GzipStream(const GzipStream&) = delete;
  GzipStream& operator=(const GzipStream&) = delete;

  // Appends the decoded bytes of `data` to `out`; false with error() set when the data is not gzip.
  bool feed(const std::uint8_t* data, std::size_t size, Bytes& out);
  // False when the stream stopped inside a member.
  bool finish();
  const std::string& error() const { return error_; }

 private:
  struct State;
  std::unique_ptr<State> state_;
  std::string error_;
};

}  // namespace varnel
