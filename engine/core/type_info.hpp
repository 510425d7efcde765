#pragma once
// Small dense type ids (one per C++ type, process-wide) and readable type
// names for diagnostics.
#include <cstdint>
#include <string_view>
#include <type_traits>

namespace eng {

using TypeId = std::uint32_t;

namespace detail {
TypeId next_type_id();

template <class T>
TypeId type_id_of() {
  // A function-local static: safe to use from other static initialisers.
  static const TypeId id = next_type_id();
  return id;
}

template <class T>
constexpr std::string_view raw_type_name() {
  std::string_view p = __PRETTY_FUNCTION__;
  auto start = p.find("T = ") + 4;
  auto end = p.find_first_of(";]", start);
  return p.substr(start, end - start);
}
}  // namespace detail

// Dense id of T (cv and references ignored); ids start at 0.
template <class T>
TypeId type_id() {
  return detail::type_id_of<std::remove_cvref_t<T>>();
}

// "combat::Health" for combat::Health.
template <class T>
constexpr std::string_view type_name() {
  return detail::raw_type_name<std::remove_cvref_t<T>>();
}

}  // namespace eng
