/*
 * Checks that the heic_to_jpeg command validates its `path` argument before it refuses the
 * conversion. Any string path, even an empty one, gets the fixed refusal text. A missing, null or
 * numeric path, or a raw byte payload that carries no keys, gets an argument error that names both
 * the key and the command. One FakeApp serves every case in turn.
 */
#include "photos/heic_command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_app.h"

namespace varnel {
namespace {

using testing::call;
using testing::FakeApp;

const char* const kRefusal = "HEIC photos are not supported on this system. Convert them to JPEG first.";

struct HeicCase {
  const char* what;
  Payload payload;
  std::string expected;
};

TEST(HeicToJpeg, ChecksItsArgumentThenRefuses) {
  const std::vector<HeicCase> cases = {
      {"a path", Json{{"path", "/home/ann/Pictures/IMG_0001.HEIC"}}, kRefusal},
      {"an empty path", Json{{"path", ""}}, kRefusal},
      {"no path", Json::object(),
       "invalid args `path` for command `heic_to_jpeg`: command heic_to_jpeg missing required key path"},
      {"a null path", Json{{"path", nullptr}},
       "invalid args `path` for command `heic_to_jpeg`: type must be string, but is null"},
      {"a number", Json{{"path", 7}},
       "invalid args `path` for command `heic_to_jpeg`: type must be string, but is number"},
      {"raw bytes", Bytes{1, 2, 3},
       "invalid args `path` for command `heic_to_jpeg`: command heic_to_jpeg missing required key path"},
  };
  FakeApp app;
  for (const auto& c : cases) {
    Answer answer = call(app, "heic_to_jpeg", c.payload);
    // The ASSERT ends the whole loop at the first case that is not rejected, and that case's error
    // text is then never compared.
    ASSERT_TRUE(answer.rejected()) << c.what;
    EXPECT_EQ(answer.error, c.expected) << c.what;
  }
}

}  // namespace
}  // namespace varnel
