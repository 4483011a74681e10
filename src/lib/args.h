// Reading a command's JSON arguments by key, with the error texts the interface expects.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lib/invoke.h"

namespace varnel {

class Args {
 public:
  Args(const std::string& command, const Payload& payload);

  Result<std::string> text(const char* key) const;
  Result<bool> boolean(const char* key) const;
  Result<double> number(const char* key) const;
  Result<std::uint16_t> port(const char* key) const;
  Result<std::uint64_t> unsigned_integer(const char* key) const;
  Result<std::optional<std::uint64_t>> optional_unsigned_integer(const char* key) const;
  Result<std::vector<std::string>> text_list(const char* key) const;
  Result<std::optional<std::vector<std::string>>> optional_text_list(const char* key) const;
  Result<Json> object(const char* key) const;

 private:
  // The value under key, or null when missing (missing and null read alike except in messages).
  const Json* find(const char* key) const;
  std::string invalid(const char* key, const std::string& reason) const;
  std::string missing(const char* key) const;
  template <typename T>
  Result<T> read(const char* key) const;

  const std::string& command_;
  const Json* object_ = nullptr;
};

// Unwraps a Result inside a function returning Answer, rejecting with its error text.
#define VARNEL_TRY(name, expr)                                          \
  auto name##_result = (expr);                                          \
  if (!name##_result) return ::varnel::Answer::reject(name##_result.error()); \
  auto name = std::move(*name##_result)

}  // namespace varnel
