#pragma once
// Entity ids: an index into the world's entity table and a generation that
// changes each time the index is reused, so stale ids never alias new ones.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>

#include <fmt/format.h>

namespace eng {

struct Entity {
  std::uint32_t index = UINT32_MAX;
  std::uint32_t generation = 0;

  static constexpr Entity null() { return Entity{}; }
  constexpr bool is_null() const { return index == UINT32_MAX; }
  constexpr std::uint64_t to_bits() const { return (std::uint64_t(generation) << 32) | index; }
  static constexpr Entity from_bits(std::uint64_t bits) {
    return Entity{std::uint32_t(bits & 0xFFFFFFFFu), std::uint32_t(bits >> 32)};
  }
  friend constexpr bool operator==(Entity, Entity) = default;
  friend constexpr auto operator<=>(Entity a, Entity b) { return a.to_bits() <=> b.to_bits(); }
};

}  // namespace eng

template <>
struct std::hash<eng::Entity> {
  std::size_t operator()(eng::Entity e) const noexcept { return std::hash<std::uint64_t>{}(e.to_bits()); }
};

template <>
struct fmt::formatter<eng::Entity> : fmt::formatter<std::string_view> {
  template <class Ctx>
  auto format(eng::Entity e, Ctx& ctx) const {
    if (e.is_null()) return fmt::format_to(ctx.out(), "null");
    return fmt::format_to(ctx.out(), "{}v{}", e.index, e.generation);
  }
};
