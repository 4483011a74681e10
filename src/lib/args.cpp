/*
 * Reads named fields from a command's JSON payload and turns each absent or wrongly typed value
 * into a Result failure whose text names the key and the command. A payload that is not a JSON
 * object is treated as having no keys, so every lookup reports its key as missing. The typed
 * readers share find, missing and invalid. The optional readers take null as absence but still
 * reject a missing key.
 */
#include "lib/args.h"

#include <cmath>
#include <limits>

namespace varnel {

// Only a Json object is kept; raw bytes or a JSON array leave object_ null.
Args::Args(const std::string& command, const Payload& payload) : command_(command) {
  if (const auto* json = std::get_if<Json>(&payload); json && json->is_object()) object_ = json;
}

const Json* Args::find(const char* key) const {
  if (!object_) return nullptr;
  auto it = object_->find(key);
  return it == object_->end() ? nullptr : &*it;
}

std::string Args::invalid(const char* key, const std::string& reason) const {
  return "invalid args `" + std::string(key) + "` for command `" + command_ + "`: " + reason;
}

std::string Args::missing(const char* key) const {
  // For key "path" in command "fs_read", this gives "invalid args `path` for command `fs_read`:
  // command fs_read missing required key path".
  return invalid(key, "command " + command_ + " missing required key " + key);
}

template <typename T>
Result<T> Args::read(const char* key) const {
  const Json* value = find(key);
  if (!value) return Result<T>::failure(missing(key));
  // Type errors thrown by the JSON library are caught and reworded by json_reader_message.
  try {
    return value->get<T>();
  } catch (const std::exception& e) {
    return Result<T>::failure(invalid(key, json_reader_message(e)));
  }
}

Result<std::string> Args::text(const char* key) const { return read<std::string>(key); }
Result<bool> Args::boolean(const char* key) const { return read<bool>(key); }
Result<Json> Args::object(const char* key) const {
  const Json* value = find(key);
  if (!value) return Result<Json>::failure(missing(key));
  if (!value->is_object()) {
    return Result<Json>::failure(invalid(key, std::string("type must be object, but is ") + value->type_name()));
  }
  return *value;
}

Result<double> Args::number(const char* key) const {
  const Json* value = find(key);
  if (!value) return Result<double>::failure(missing(key));
  if (!value->is_number()) {
    return Result<double>::failure(invalid(key, std::string("type must be number, but is ") + value->type_name()));
  }
  return value->get<double>();
}

// Accepts unsigned or non-negative signed integers and whole non-negative floats below 2^64. For
// example, 5 and 5.0 give 5, while -1 and 2.5 fail.
Result<std::uint64_t> Args::unsigned_integer(const char* key) const {
  const Json* value = find(key);
  if (!value) return Result<std::uint64_t>::failure(missing(key));
  if (value->is_number_unsigned()) return value->get<std::uint64_t>();
  if (value->is_number_integer() && value->get<std::int64_t>() >= 0) return value->get<std::uint64_t>();
  if (value->is_number_integer()) {
    return Result<std::uint64_t>::failure(
        invalid(key, "invalid value: integer " + value->dump() + ", expected a non-negative integer"));
  }
  if (value->is_number_float()) {
    double d = value->get<double>();
    // 3.0 reads as 3; a fraction or a value out of range does not.
    if (d >= 0 && std::floor(d) == d && d < 18446744073709551616.0) return static_cast<std::uint64_t>(d);
    return Result<std::uint64_t>::failure(invalid(key, "invalid value: " + value->dump() + ", expected an integer"));
  }
  return Result<std::uint64_t>::failure(
      invalid(key, std::string("type must be an integer, but is ") + value->type_name()));
}

// Reads wide, then checks the range: 0 and 65535 pass, and 65536 fails with a message naming the
// range.
Result<std::uint16_t> Args::port(const char* key) const {
  auto wide = unsigned_integer(key);
  if (!wide) return Result<std::uint16_t>::failure(wide.error());
  if (*wide > std::numeric_limits<std::uint16_t>::max()) {
    return Result<std::uint16_t>::failure(
        invalid(key, "invalid value: integer " + std::to_string(*wide) + ", expected an integer from 0 to 65535"));
  }
  return static_cast<std::uint16_t>(*wide);
}

Result<std::optional<std::uint64_t>> Args::optional_unsigned_integer(const char* key) const {
  using T = std::optional<std::uint64_t>;
  const Json* value = find(key);
  if (!value) return Result<T>::failure(missing(key));
  // Null gives an empty optional. Any other value must pass the unsigned-integer rules.
  if (value->is_null()) return T{};
  auto n = unsigned_integer(key);
  if (!n) return Result<T>::failure(n.error());
  return T{*n};
}

Result<std::vector<std::string>> Args::text_list(const char* key) const {
  return read<std::vector<std::string>>(key);
}

Result<std::optional<std::vector<std::string>>> Args::optional_text_list(const char* key) const {
  using T = std::optional<std::vector<std::string>>;
  const Json* value = find(key);
  if (!value) return Result<T>::failure(missing(key));
  // Null gives an empty optional. Otherwise every element must be a string.
  if (value->is_null()) return T{};
  auto list = text_list(key);
  if (!list) return Result<T>::failure(list.error());
  return T{std::move(*list)};
}

}  // namespace varnel
