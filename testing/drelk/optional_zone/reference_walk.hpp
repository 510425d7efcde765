#pragma once
// A second zone walk of the optional games for tests, written straight from
// the walk's description as one recursion per step (struct bytes, struct
// size, members, pointer members, pointer targets) with the struct stack and
// the rule scope kept as plain lists. Walking an image with it and with
// drelk::optional_zone::read_zone must give equal zones.
#include <cstdint>
#include <span>
#include <string>

#include "base/error.hpp"
#include "drelk/optional_zone/walk.hpp"

namespace testing::drelk::optional_reference {

base::Result<::drelk::optional_zone::Zone> read_zone(const ::drelk::optional_zone::Game& game,
                                                     std::span<const std::uint8_t> image,
                                                     std::uint8_t stop_type = ::drelk::optional_zone::kNoStop);

// Empty when the zones are equal (script strings, assets member by member
// with their raw bytes, entries, stop message, counters, block offsets);
// otherwise where they first differ.
std::string zone_difference(const ::drelk::optional_zone::Zone& a, const ::drelk::optional_zone::Zone& b);

// Walks `image` with the library's walk and the reference one: empty when
// both fail with the same message or both give equal zones.
std::string walk_difference(const ::drelk::optional_zone::Game& game, std::span<const std::uint8_t> image,
                            std::uint8_t stop_type = ::drelk::optional_zone::kNoStop);

}  // namespace testing::drelk::optional_reference
