/*
 * Checks the request helpers of lib/invoke.h one at a time: header lookup and percent-decoding,
 * the error for a required header, the binary payload check, the JSON list of header pairs, the
 * one-shot Resolver and UTF-8 repair. Most tests run a table of inputs and name a failing case by
 * its label.
 */
#include "lib/invoke.h"

#include <gtest/gtest.h>

namespace varnel {
namespace {

// An expected value of nullopt means the header is treated as absent.
struct HeaderCase {
  const char* label;
  std::string raw;
  std::optional<std::string> expected;
};

// Only "%" followed by two hex digits is decoded, so "%zz%41" keeps "%zz" and turns "%41" into
// "A". Raw bytes outside printable ASCII, except tab, make the whole value count as missing.
// Escaped bytes that form invalid UTF-8 are replaced instead.
TEST(DecodeHeaderValue, DecodesPercentEscapesAndRefusesNonPrintableBytes) {
  const std::vector<HeaderCase> cases = {
      {"plain", "/home/a/b.png", "/home/a/b.png"},
      {"escapes", "%2Fhome%2F%C3%A9t%C3%A9.png", "/home/\xC3\xA9t\xC3\xA9.png"},
      {"lower-case hex", "%c3%a9", "\xC3\xA9"},
      {"lone percent stays", "100%", "100%"},
      {"percent with one digit stays", "%4", "%4"},
      {"percent with non-hex stays", "%zz%41", "%zzA"},
      {"tab is allowed", "a\tb", "a\tb"},
      {"raw non-ASCII byte counts as missing", "caf\xC3\xA9", std::nullopt},
      {"control byte counts as missing", std::string("a\x01", 2), std::nullopt},
      {"DEL counts as missing", "a\x7F", std::nullopt},
      {"invalid UTF-8 after decoding becomes U+FFFD", "%FFok", "\xEF\xBF\xBDok"},
      {"empty value", "", ""},
  };
  for (const auto& c : cases) {
    Headers headers = {{"x-path", c.raw}};
    EXPECT_EQ(decode_header_value(headers, "x-path"), c.expected) << c.label;
  }
}

TEST(DecodeHeaderValue, MatchesNamesCaseInsensitivelyAndReportsMissing) {
  Headers headers = {{"X-Path", "a"}};
  EXPECT_EQ(decode_header_value(headers, "x-path"), "a");
  EXPECT_EQ(decode_header_value(headers, "x-id"), std::nullopt);
}

TEST(ReadRequiredHeader, NamesTheHeaderWhenMissingOrUnreadable) {
  auto missing = read_required_header({}, "x-id");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "Missing 'x-id' header");
  // A raw non-ASCII value gives the same text as a missing header.
  auto raw_byte = read_required_header({{"x-id", "\xC3\xA9"}}, "x-id");
  ASSERT_FALSE(raw_byte.ok());
  EXPECT_EQ(raw_byte.error(), "Missing 'x-id' header");
}

TEST(ExpectBinaryPayload, RefusesJson) {
  EXPECT_EQ(expect_binary_payload(Payload{Json::object()}).error(), "Expected a binary payload");
  auto bytes = expect_binary_payload(Payload{Bytes{1, 2, 3}});
  ASSERT_TRUE(bytes.ok());
  EXPECT_EQ(*bytes, (Bytes{1, 2, 3}));
}

TEST(ReadHeaderPairs, KeepsOrderAndDuplicatesAndRefusesOtherShapes) {
  auto pairs = read_header_pairs(R"([["a","1"],["b","2"],["a","3"]])");
  ASSERT_TRUE(pairs.ok());
  ASSERT_EQ(pairs->size(), 3u);
  EXPECT_EQ((*pairs)[2], (std::pair<std::string, std::string>{"a", "3"}));
  // Each entry must be an array of exactly two strings, and nothing may follow the JSON.
  for (const char* bad : {R"({"a":"1"})", R"([["a"]])", R"([["a","1","x"]])", R"([["a",1]])", R"([["a","1"]] x)",
                          "not json"}) {
    EXPECT_FALSE(read_header_pairs(bad).ok()) << bad;
  }
  EXPECT_TRUE(read_header_pairs("[]").ok());
}

TEST(Resolver, AnswersOnlyOnce) {
  int calls = 0;
  Resolver resolver([&](Answer) { ++calls; });
  resolver.resolve(Answer::null());
  // The second answer is dropped, so the callback count stays at 1.
  resolver.resolve(Answer::reject("second"));
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(resolver.answered());
}

TEST(SanitizeUtf8, ReplacesInvalidSequences) {
  EXPECT_EQ(sanitize_utf8("ok"), "ok");
  EXPECT_EQ(sanitize_utf8("\xC3\xA9"), "\xC3\xA9");
  // A lone lead byte becomes one replacement sequence.
  EXPECT_EQ(sanitize_utf8("\xC3"), "\xEF\xBF\xBD");
  EXPECT_EQ(sanitize_utf8("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // surrogate
  EXPECT_EQ(sanitize_utf8("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD");                  // overlong
}

}  // namespace
}  // namespace varnel
