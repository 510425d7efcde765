#pragma once
// The character gallery's data side: the characters a zone's data describes
// (character scripts, or Grenmark's multiplayer body and head models named
// by a pattern), and for Grenmark the other zones holding the materials
// those characters' models only reference. Plain functions; the material
// index is the one lasting state, built once on first use.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "drelk/zone/zone.hpp"
#include "peskar/zone/reader.hpp"

namespace gallery {

struct Character {
  std::string name;
  std::vector<std::string> models;       // the body first, then head and other parts
  std::vector<std::string> extra_zones;  // Grenmark: zones holding materials the models reference
  friend bool operator==(const Character&, const Character&) = default;
};

using ScriptTexts = std::unordered_map<std::string, std::string>;

// The zones the gallery visits for Grenmark (four multiplayer maps, the
// front end, its single-player levels), in order.
std::span<const std::string_view> grenmark_gallery_zones();

// Harnak: the character scripts ("character/character_...") of a zone's raw files.
std::vector<Character> gallery_harnak_characters(std::span<const drelk::ZoneAsset> assets);
std::optional<Character> gallery_harnak_character_parse(std::string_view script_name, std::string_view text);

// Grenmark: the texts of a walked zone's "character/" and "xmodelalias/" raw files.
ScriptTexts gallery_script_texts(const peskar::GrenmarkZone& zone);
// A raw file's bytes as text: a zlib stream from byte 8 when that byte is
// 'x' (inflated up to where it ends or breaks), else the bytes as they are.
std::string gallery_raw_text(std::span<const std::uint8_t> bytes);
std::optional<std::string> gallery_resolve_model(const ScriptTexts& texts, std::string_view expression);
std::optional<std::string> gallery_first_quoted(std::string_view text);
void gallery_drop_unwanted(std::vector<Character>& characters);
// The characters of a walked (unconverted) zone's scripts, sorted by name.
std::vector<Character> gallery_character_script_parse(const peskar::GrenmarkZone& zone);
// The characters of a converted multiplayer zone's "c_<key>_mp_body..." and
// "..._mp_head..." models.
std::vector<Character> gallery_collect_character_scripts(const drelk::Zone& zone);

// Material name to the first zone ("common_mp", then the gallery zones)
// holding the material itself.
using MaterialIndex = std::unordered_map<std::string, std::string>;
MaterialIndex build_grenmark_material_index(const std::filesystem::path& install);
// The process-wide index, built once from the Grenmark install (empty without one).
const MaterialIndex& grenmark_material_index();
// The sorted zone names, without repeats and without `zone_name`, holding
// the materials the characters' models only reference (names with a comma).
std::vector<std::string> gallery_unique_model_names(const drelk::Zone& zone, std::string_view zone_name,
                                                    std::span<const Character> characters,
                                                    const MaterialIndex& index = grenmark_material_index());

}  // namespace gallery
