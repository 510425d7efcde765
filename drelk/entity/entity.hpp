#pragma once
// Map entity strings: "{ "key" "value" ... }" blocks, parsed into maps.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace drelk {

using MapEntity = std::unordered_map<std::string, std::string>;
using EntVec3 = std::array<float, 3>;

// Entities in the order in which they close. Never fails.
std::vector<MapEntity> parse_entity_string(std::string_view text);
std::optional<std::string> ent_get(const MapEntity& e, std::string_view key);
std::optional<EntVec3> ent_vec3(const MapEntity& e, std::string_view key);
std::optional<EntVec3> ent_origin(const MapEntity& e);
// (pitch, yaw, roll) in degrees: "angles", else (0, "angle", 0), else zeros.
EntVec3 ent_angles(const MapEntity& e);
std::string ent_classname(const MapEntity& e);

// A whole word as f32: decimal with sign, fraction and exponent, or the words
// for infinity and NaN; nothing else (no blanks).
std::optional<float> parse_f32_word(std::string_view word);

}  // namespace drelk
