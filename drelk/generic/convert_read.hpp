#pragma once
// The reading conventions the converters share: integers keep their low bits,
// texts are empty when missing or null.
#include <cstdint>
#include <string>
#include <string_view>

#include "drelk/generic/access.hpp"
#include "drelk/generic/value.hpp"

namespace drelk::zone::generic {

template <class T>
T narrow(std::int64_t v) {
  return static_cast<T>(static_cast<std::uint64_t>(v));
}
inline std::int32_t read_i32(const GenericStruct& s, std::string_view path) {
  return narrow<std::int32_t>(generic_get_int(s, path));
}
inline std::string read_text(const GenericStruct& s, std::string_view member) {
  return generic_get_string(s, member).value_or(std::string());
}

}  // namespace drelk::zone::generic
