#pragma once
// Two helpers over a map's entity list: an index from "targetname" values to
// entities (so a "target" can be followed), and the set of inline brush
// models of the headquarters' training level that are scripted doors, clips
// and targets, which the world build keeps out of its merged geometry.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "drelk/entity/entity.hpp"

namespace killstreaks {

// Name to entity; when names repeat, the last entity in list order wins. The
// index refers into `entities` and lives no longer than it.
std::unordered_map<std::string_view, const drelk::MapEntity*> entities_by_targetname(
    std::span<const drelk::MapEntity> entities);

// The number of an inline brush-model reference ("*" then an optional "+"
// and decimal digits, below 2^64), or none.
std::optional<std::uint64_t> inline_brush_model(std::string_view model);

}  // namespace killstreaks
