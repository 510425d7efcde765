#pragma once
// Grenmark's model, material, image, technique-set, animation and raw-file
// assets for tests, in the zone walk's reading order: each struct with its
// pointer words, then what its pointers name.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "drelk/zone/zone.hpp"
#include "testing/ulkor/asset_writer.hpp"

namespace testing {

struct GrenmarkImageSpec {
  std::string name;
  std::uint8_t map_type = 3, semantic = 2, category = 0;
  std::uint16_t width = 4, height = 4, depth = 1;
  bool with_load_def = true;
  std::uint8_t levels = 1, flags = 0;
  std::uint32_t format = 0x15;
  std::vector<std::uint8_t> pixels;
};
Stream grenmark_image(const GrenmarkImageSpec& spec);
Stream grenmark_technique_set(std::string_view name, std::uint8_t world_vertex_format);

struct GrenmarkTextureSpec {
  std::uint32_t name_hash = 0;
  std::uint8_t name_start = 0, name_end = 0, sampler = 0, semantic = 2;
  std::optional<GrenmarkImageSpec> image;  // an inline image asset
  std::uint32_t image_word = 0;            // else this pointer word
};
struct GrenmarkMaterialSpec {
  std::string name;
  std::uint8_t game_flags = 0, sort_key = 0, state_flags = 0, camera_region = 0;
  std::uint32_t surface_type_bits = 0;
  std::vector<std::uint8_t> state_bits_entry;  // up to 130 bytes
  std::optional<std::string> technique_set;    // an inline technique set of that name
  std::uint32_t technique_word = 0;            // else this pointer word
  std::vector<GrenmarkTextureSpec> textures;
  std::vector<std::pair<std::string, std::array<float, 4>>> constants;
  std::vector<std::array<std::uint32_t, 2>> state_bits;
};
Stream grenmark_material(const GrenmarkMaterialSpec& spec);

// Its surfaces are laid out as Ostvald's are.
using GrenmarkSurfaceSpec = ModelSurfaceSpec;

struct GrenmarkLodSpec {
  float distance = 0;
  std::uint16_t surface_count = 0, first_surface = 0;
};
struct GrenmarkModelSpec {
  std::string name;
  std::uint8_t num_bones = 0, num_root_bones = 0;
  std::vector<std::uint16_t> bone_names;  // script string indices, one per bone
  std::vector<std::uint8_t> parents;      // one per non-root bone
  std::vector<std::array<std::int16_t, 4>> quats;
  std::vector<::drelk::Vec3f> trans;         // stored as four floats each
  std::vector<::drelk::BaseMatrix> base_mats;  // one per bone
  std::vector<GrenmarkSurfaceSpec> surfaces;
  // One per surface: an inline material, or a pointer word.
  std::vector<std::optional<GrenmarkMaterialSpec>> materials;
  std::vector<std::uint32_t> material_words;
  std::vector<GrenmarkLodSpec> lods;
  std::optional<std::int16_t> lod_count;  // the stored numLods (else the lods' number)
  float radius = 0;
  ::drelk::Vec3f mins{}, maxs{};
  std::int32_t contents = 0;
};
Stream grenmark_model(const GrenmarkModelSpec& spec);

// An animation header without data: only its name and frame count.
Stream grenmark_anim(std::string_view name, std::uint16_t frames = 1);
// A raw file of `text` (stored as it is).
Stream grenmark_raw_file(std::string_view name, std::string_view text);

}  // namespace testing
