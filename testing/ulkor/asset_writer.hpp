#pragma once
// Technique sets, animations and models as both optional games store them,
// in the zone walk's reading order: each struct with its pointer words, then
// what the pointers name. The games' technique passes and animation parts
// are laid out alike; their technique slot counts and animation headers
// differ (`OptionalGame`).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "drelk/zone/zone.hpp"
#include "testing/ulkor/zone_writer.hpp"

namespace testing {

enum class OptionalGame : std::uint8_t { Ostvald, Grenmark };

// One shader argument: a literal constant (types 1 and 7) brings its four
// floats; the other types keep their 32-bit value in place.
struct ShaderArgSpec {
  std::uint16_t type = 0, dest = 0;
  std::uint32_t value = 0;
  std::array<float, 4> literal{};
};
struct PassSpec {
  std::optional<std::string> vertex_shader{};  // with its program words
  std::vector<std::uint32_t> vertex_program{};
  std::optional<std::string> pixel_shader{};
  std::vector<std::uint32_t> pixel_program{};
  std::uint8_t per_prim_args = 0, per_obj_args = 0;  // the rest of `args` are stable
  std::vector<ShaderArgSpec> args{};
};
struct TechniqueSpec {
  std::uint32_t slot = 0;
  std::string name{};
  std::uint16_t flags = 0;
  std::vector<PassSpec> passes{};
};
// Technique slots: 59 in Ostvald, 130 in Grenmark.
std::uint32_t technique_slots(OptionalGame game);
Stream technique_set_with(OptionalGame game, std::string_view name, const std::vector<TechniqueSpec>& techniques);

// A track of an animation's delta part: `size` + 1 keys with as many
// indices (bytes below 256 frames, else 16-bit) and frames (translations:
// three bytes each when small, else three 16-bit values; rotations: two
// 16-bit values). A size of 0 keeps one key in place instead.
struct AnimTrackSpec {
  std::uint16_t size = 0;
  bool small = true;
};
struct AnimSpec {
  std::string name{};
  std::uint16_t frames = 1;
  std::vector<std::uint16_t> bone_names{};  // script string numbers
  std::vector<std::pair<std::uint16_t, float>> notes{};
  std::optional<AnimTrackSpec> trans{}, quat{};  // the delta part's tracks
  std::vector<std::uint8_t> data_byte{};
  std::vector<std::uint16_t> data_short{};
  std::vector<std::uint32_t> data_int{};
  std::vector<std::uint16_t> indices{};  // bytes below 256 frames
};
Stream xanim_parts(OptionalGame game, const AnimSpec& spec);
// Bytes of a track's struct and of its frames, as written (for checks).
std::vector<std::uint8_t> anim_track_struct(bool translation, const AnimTrackSpec& track, std::uint16_t frames);
std::vector<std::uint8_t> anim_track_frames(bool translation, const AnimTrackSpec& track);

// A model surface as both games store it: its struct, then (after every
// surface's struct) its blend data, vertices, rigid lists and triangles.
struct ModelSurfaceSpec {
  std::uint8_t tile_mode = 0;
  std::array<std::int16_t, 4> blend_counts{};
  std::vector<std::uint16_t> blend_data;  // as many as the counts ask
  std::vector<::drelk::PackedVertex> vertices;
  std::vector<std::array<std::uint16_t, 3>> triangles;
  std::vector<std::array<std::uint16_t, 4>> rigid_lists;  // bone offset, vertices, first triangle, triangles
  std::uint16_t base_tri_index = 0, base_vert_index = 0;
};
void model_surface_struct(Stream& s, const ModelSurfaceSpec& surface);
void model_surface_data(Stream& s, const ModelSurfaceSpec& surface);

struct ModelLodSpec {
  float distance = 0;
  std::uint16_t surface_count = 0, first_surface = 0;
};

// An Ostvald model: bones with their rotations (four 16-bit values each),
// translations (three floats, stored as four) and base matrices (identity
// when none are given), then its surfaces, each with an inline material.
struct OstvaldModelSpec {
  std::string name{};
  std::uint8_t num_bones = 1, num_root_bones = 1;
  std::vector<std::uint16_t> bone_names{};
  std::vector<std::uint8_t> parents{};               // one per non-root bone
  std::vector<std::array<std::int16_t, 4>> quats{};  // one per non-root bone
  std::vector<std::array<float, 3>> trans{};         // one per non-root bone
  float radius = 0;
  std::vector<::drelk::BaseMatrix> base_mats{};  // one per bone
  std::vector<ModelSurfaceSpec> surfaces{};
  std::vector<MaterialSpec> materials{};  // one per surface
  std::vector<ModelLodSpec> lods{};
  ::drelk::Vec3f mins{}, maxs{};
};
Stream ostvald_model(const OstvaldModelSpec& spec);

}  // namespace testing
