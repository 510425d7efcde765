/*
 * Gathers little-endian shorts out of raw bytes, switches a run of elements from looping to
 * one-shot spawns, and maps a raw kind byte to its enum value, all without shared state.
 */
#include "drelk/fx/effect.hpp"

#include <algorithm>

namespace drelk::fx {

std::vector<std::uint16_t> collect_strided_shorts(std::span<const std::uint8_t> bytes, std::size_t stride) {
  std::vector<std::uint16_t> out;
  if (stride == 0) return out;
  const std::size_t n = bytes.size() / stride;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t at = i * stride;
    const std::uint8_t lo = bytes[at];
    // With stride 1 the last offset has no byte after it, so its high byte counts as 0.
    const std::uint8_t hi = at + 1 < bytes.size() ? bytes[at + 1] : 0;
    out.push_back(static_cast<std::uint16_t>(lo | (hi << 8)));
  }
  return out;
}

void mark_one_shot_elements(std::vector<ElemDef>& elems, std::uint64_t looping, std::uint64_t one_shot) {
  const std::uint64_t n = elems.size();
  const std::uint64_t begin = std::min(n, looping);
  // The sum saturates: looping 1 plus UINT64_MAX would wrap to 0 and mark nothing.
  const std::uint64_t end = std::min(n, looping > UINT64_MAX - one_shot ? UINT64_MAX : looping + one_shot);
  for (std::uint64_t i = begin; i < end; ++i) {
    auto& e = elems[static_cast<std::size_t>(i)];
    if (const auto* l = std::get_if<SpawnLooping>(&e.spawn)) e.spawn = SpawnOneShot{IntRange{l->interval_msec, l->count}};
  }
}

ElemKind elem_kind_of(std::uint8_t raw) { return raw <= 10 ? static_cast<ElemKind>(raw) : ElemKind::Other; }

}  // namespace drelk::fx
