// One call from the interface to a host command, and the three forms of answer.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace varnel {

using Json = nlohmann::json;
using Bytes = std::vector<std::uint8_t>;

// Request headers as they came from the page: names as sent, values as raw bytes.
using Headers = std::vector<std::pair<std::string, std::string>>;

// Either a value or the plain error text that a command answers with.
template <typename T>
class Result {
 public:
  Result(T value) : value_(std::move(value)) {}  // NOLINT: implicit on purpose
  static Result failure(std::string message) { return Result(Error{std::move(message)}); }

  bool ok() const { return std::holds_alternative<T>(value_); }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<T>(value_); }
  const T& value() const { return std::get<T>(value_); }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }
  T* operator->() { return &value(); }
  const std::string& error() const { return std::get<Error>(value_).message; }

 private:
  struct Error {
    std::string message;
  };
  explicit Result(Error e) : value_(std::move(e)) {}
  std::variant<T, Error> value_;
};

// What a command answers: a JSON value, raw bytes, or a rejection text.
struct Answer {
  enum class Kind { JsonValue, RawBytes, Rejection };
  Kind kind = Kind::JsonValue;
  Json json;          // JsonValue
  Bytes bytes;        // RawBytes
  std::string error;  // Rejection

  static Answer value(Json v) {
    Answer a;
    a.json = std::move(v);
    return a;
  }
  static Answer null() { return value(nullptr); }
  static Answer raw(Bytes b) {
    Answer a;
    a.kind = Kind::RawBytes;
    a.bytes = std::move(b);
    return a;
  }
  static Answer reject(std::string text) {
    Answer a;
    a.kind = Kind::Rejection;
    a.error = std::move(text);
    return a;
  }
  bool rejected() const { return kind == Kind::Rejection; }
};

// The payload of an invoke: JSON arguments or a raw byte body.
using Payload = std::variant<Json, Bytes>;

// Answers an invoke exactly once; later calls are ignored. Safe to call from any
// thread: the shell's sink takes care of getting back to its own loop.
class Resolver {
 public:
  using Sink = std::function<void(Answer)>;
  Resolver() = default;
  explicit Resolver(Sink sink) : state_(std::make_shared<State>(std::move(sink))) {}

  void resolve(Answer answer) const;
  bool answered() const;

 private:
  struct State {
    explicit State(Sink s) : sink(std::move(s)) {}
    Sink sink;
    std::atomic_flag done = ATOMIC_FLAG_INIT;
  };
  std::shared_ptr<State> state_;
};

struct Invoke {
  std::string name;
  Payload payload;
  Headers headers;
  Resolver resolver;

  bool has_json() const { return std::holds_alternative<Json>(payload); }
};

// The shared routines of raw-body commands.

// The header's value, percent-decoded and read as UTF-8 (invalid sequences become
// U+FFFD); absent when missing or when the value holds anything but tab and printable ASCII.
std::optional<std::string> decode_header_value(const Headers& headers, std::string_view name);

// As decode_header_value, or the text "Missing '<name>' header".
Result<std::string> read_required_header(const Headers& headers, std::string_view name);

// The raw body, or "Expected a binary payload" when the payload is JSON.
Result<Bytes> expect_binary_payload(const Payload& payload);

// A JSON array of two-string arrays as (name, value) pairs, in order.
Result<std::vector<std::pair<std::string, std::string>>> read_header_pairs(std::string_view text);
// The same, of a JSON value already parsed.
Result<std::vector<std::pair<std::string, std::string>>> header_pairs_from_json(const Json& parsed);

void reject_invoke(const Resolver& resolver, std::string text);
Answer respond_string_list(const std::vector<std::string>& items);
Answer respond_optional_text(const std::optional<std::string>& text);

// HTTP header names compare without regard to ASCII letter case.
bool header_names_equal(std::string_view a, std::string_view b);

// Replaces every invalid UTF-8 sequence with U+FFFD.
std::string sanitize_utf8(std::string_view bytes);

// Strips nlohmann's "[json.exception.xxx.NNN] " prefix so users read the message alone.
std::string json_reader_message(const std::exception& e);

}  // namespace varnel
