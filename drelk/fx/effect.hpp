#pragma once
// Plain records of the outside game's particle effects, for the effects
// runtime: an effect is a named list of elements; an impact table says which
// effect plays for each surface type. Nothing is simulated here.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace drelk::fx {

struct FloatRange {
  float base = 0, amplitude = 0;
  friend bool operator==(const FloatRange&, const FloatRange&) = default;
};
struct IntRange {
  std::int32_t base = 0, amplitude = 0;
  friend bool operator==(const IntRange&, const IntRange&) = default;
};

enum class ElemKind : std::uint8_t {
  BillboardSprite = 0,
  OrientedSprite = 1,
  Tail = 2,
  Trail = 3,
  Cloud = 4,
  Model = 5,
  OmniLight = 6,
  SpotLight = 7,
  Sound = 8,
  Decal = 9,
  Runner = 10,
  Other = 11,  // the value as read is kept in raw_kind
};

struct SpawnLooping {
  std::int32_t interval_msec = 0;
  std::int32_t count = 0;
  friend bool operator==(const SpawnLooping&, const SpawnLooping&) = default;
};
struct SpawnOneShot {
  IntRange count;
  friend bool operator==(const SpawnOneShot&, const SpawnOneShot&) = default;
};
using Spawn = std::variant<SpawnLooping, SpawnOneShot>;

struct Atlas {
  std::uint8_t behavior = 0, index = 0, fps = 0, loop_count = 0, col_index_bits = 0, row_index_bits = 0;
  std::uint16_t entry_count = 1;
  friend bool operator==(const Atlas&, const Atlas&) = default;
};

struct VecRange {
  std::array<float, 3> base{}, amplitude{};
  friend bool operator==(const VecRange&, const VecRange&) = default;
};

struct VelocitySample {
  VecRange local_velocity, local_total_delta, world_velocity, world_total_delta;
  friend bool operator==(const VelocitySample&, const VelocitySample&) = default;
};

struct VisualState {
  std::array<float, 2> size{};
  std::array<std::uint8_t, 4> color{};  // stored elements 2, 1, 0, 3
  float rotation_delta = 0, rotation_total = 0, scale = 0;
  friend bool operator==(const VisualState&, const VisualState&) = default;
};

struct VisualSample {
  VisualState base, amplitude;
  friend bool operator==(const VisualSample&, const VisualSample&) = default;
};

struct DecalVisual {
  std::optional<std::string> materials[2];
  friend bool operator==(const DecalVisual&, const DecalVisual&) = default;
};
struct MaterialVisual {
  std::string name;
  friend bool operator==(const MaterialVisual&, const MaterialVisual&) = default;
};
struct ModelVisual {
  std::string name;
  friend bool operator==(const ModelVisual&, const ModelVisual&) = default;
};
struct EffectVisual {
  std::string name;
  friend bool operator==(const EffectVisual&, const EffectVisual&) = default;
};
struct SoundVisual {
  std::string alias;
  friend bool operator==(const SoundVisual&, const SoundVisual&) = default;
};
using ElemVisual = std::variant<DecalVisual, MaterialVisual, ModelVisual, EffectVisual, SoundVisual>;

struct TrailVertex {
  std::array<float, 2> pos{}, normal{};
  float tex_coord = 0;
  friend bool operator==(const TrailVertex&, const TrailVertex&) = default;
};

struct TrailDef {
  std::vector<TrailVertex> verts;
  std::vector<std::uint16_t> inds;
  std::int32_t scroll_time_msec = 0;
  float repeat_dist = 0, split_dist = 0;
  friend bool operator==(const TrailDef&, const TrailDef&) = default;
};

struct ElemDef {
  ElemKind kind = ElemKind::BillboardSprite;
  std::uint8_t raw_kind = 0;
  std::uint32_t flags = 0;
  Spawn spawn = SpawnLooping{};
  FloatRange spawn_range, fade_in_range, fade_out_range;
  float spawn_frustum_cull_radius = 0;
  IntRange spawn_delay_msec, life_span_msec;
  std::array<FloatRange, 3> spawn_origin{};
  FloatRange spawn_offset_radius, spawn_offset_height;
  std::array<FloatRange, 3> spawn_angles{}, angular_velocity{};
  FloatRange initial_rotation, gravity, reflection_factor;
  Atlas atlas;
  std::vector<VelocitySample> vel_samples;
  std::vector<VisualSample> vis_samples;
  std::vector<ElemVisual> visuals;
  std::optional<std::string> effect_on_impact, effect_on_death, effect_emitted;
  FloatRange emit_dist, emit_dist_variance;
  std::optional<TrailDef> trail;
  std::array<float, 3> coll_mins{}, coll_maxs{};
  std::uint8_t sort_order = 0, lighting_frac = 0;
  friend bool operator==(const ElemDef&, const ElemDef&) = default;
};

struct EffectDef {
  std::string name;
  std::vector<ElemDef> elems;
  std::uint64_t count_looping = 0, count_one_shot = 0, count_emission = 0;
  std::uint32_t flags = 0;
  std::int32_t msec_looping_life = 0;
};

struct ImpactEntry {
  std::vector<std::optional<std::string>> nonflesh, flesh;
  friend bool operator==(const ImpactEntry&, const ImpactEntry&) = default;
};

struct ImpactTable {
  std::string name;
  std::vector<ImpactEntry> entries;
};

// The value at every stride-th byte offset, little-endian, floor(size / stride) of them.
std::vector<std::uint16_t> collect_strided_shorts(std::span<const std::uint8_t> bytes, std::size_t stride);

// Turns elements [min(n, L), min(n, L + O)) into one-shot spawns (their two
// stored looping values become the count range's base and amplitude).
void mark_one_shot_elements(std::vector<ElemDef>& elems, std::uint64_t looping, std::uint64_t one_shot);

// The element kind of a raw elemType value: 0 to 10 as they are, else Other.
ElemKind elem_kind_of(std::uint8_t raw);

}  // namespace drelk::fx
