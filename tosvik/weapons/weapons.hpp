#pragma once
// Sorrel weapon assets flattened into named text fields (the way weapon
// definitions are read by member name elsewhere), with the names of the
// gun's models, animations, hidden tags and notetrack sounds taken out.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "drelk/generic/value.hpp"
#include "drelk/zone/kinds.hpp"
#include "tosvik/zone/reader.hpp"

namespace tosvik {

struct SorrelWeaponDef {
  std::string name;
  std::unordered_map<std::string, std::string> fields;
  std::vector<std::string> gun_models, world_models;
  std::string hand_model;
  std::vector<std::string> anim_names;
  std::vector<std::string> hide_tags;
  std::vector<std::pair<std::string, std::string>> notetrack_sounds;
};

std::vector<SorrelWeaponDef> tosvik_zone_weapons(const TosvikZone& zone);
SorrelWeaponDef tosvik_weapon_def(const TosvikZone& zone, const drelk::GenericStruct& weapon);

std::string sorrel_weapon_field(const SorrelWeaponDef& weapon, std::string_view key);
std::optional<float> sorrel_weapon_field_f32(const SorrelWeaponDef& weapon, std::string_view key);

// Texture levels cut from a converted image's pixel data.
struct TextureLevels {
  std::vector<std::vector<std::uint8_t>> levels;  // largest first
  std::uint16_t width = 0, height = 0, depth = 1;
  std::uint8_t format = 0;  // 0 RGBA, 3 luminance, 4 alpha, 5 DXT1, 6 DXT3, 7 DXT5
  bool cube = false;
};
std::optional<TextureLevels> tosvik_image_levels(const drelk::ImagePixels& load);

std::optional<std::string> tosvik_format_element(std::span<const std::uint8_t> raw, std::uint32_t offset,
                                                 std::uint32_t element_size, std::string_view type, std::uint64_t index);
std::vector<std::string> tosvik_float_texts(std::span<const std::uint8_t> bytes);
// Shortest round-trip text of a float in positional notation ("2", "0.5", "inf", "NaN").
std::string tosvik_float_text(float f);
std::vector<std::uint16_t> tosvik_le_u16s(std::span<const std::uint8_t> bytes);

}  // namespace tosvik
