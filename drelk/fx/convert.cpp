/*
 * Turns generic struct values, whose members are looked up by path strings, into typed effect and
 * impact-table records. An effect converts its own fields, then each element, and finally runs a
 * marking pass over the finished element list. An element builds its ranges, samples, visuals and
 * trail through the small helpers at the top. The zone is passed down only so that asset
 * references can be turned into names, and no state is kept between calls. A path that doesn't
 * match the schema yields a default, not an error, so spelling mistakes here stay silent.
 */
#include "drelk/fx/convert.hpp"

#include <fmt/format.h>

#include "drelk/generic/access.hpp"

namespace drelk::fx {
namespace {

std::int64_t get_int(const GenericStruct& s, const std::string& path) { return generic_get_int(s, path); }
float get_float(const GenericStruct& s, const std::string& path) { return generic_get_float(s, path); }

// Integer fields keep the low bits of the value read.
template <class T>
T narrow(std::int64_t v) {
  // Going through the unsigned type makes this a wrap, not a clamp: for a uint8_t 300 gives 44 and
  // -1 gives 255, and for an int32_t 0xFFFFFFFF gives -1.
  return static_cast<T>(static_cast<std::uint64_t>(v));
}

FloatRange float_range(const GenericStruct& s, const std::string& member) {
  return {get_float(s, member + "::base"), get_float(s, member + "::amplitude")};
}
IntRange int_range(const GenericStruct& s, const std::string& member) {
  return {narrow<std::int32_t>(get_int(s, member + "::base")), narrow<std::int32_t>(get_int(s, member + "::amplitude"))};
}
std::array<FloatRange, 3> float_ranges3(const GenericStruct& s, const char* member) {
  std::array<FloatRange, 3> out;
  // The index goes before the range's own members, so the second axis of "spawnOrigin" is read
  // from "spawnOrigin[1]::base" and "spawnOrigin[1]::amplitude".
  for (int i = 0; i < 3; ++i) out[i] = float_range(s, fmt::format("{}[{}]", member, i));
  return out;
}

VecRange vec_range(const GenericStruct& s, const std::string& member) {
  VecRange r;
  for (int i = 0; i < 3; ++i) {
    // Here the index comes last, unlike in float_ranges3: one base vector and one amplitude vector
    // are stored, as in "local::velocity::base[2]".
    r.base[i] = get_float(s, fmt::format("{}::base[{}]", member, i));
    r.amplitude[i] = get_float(s, fmt::format("{}::amplitude[{}]", member, i));
  }
  return r;
}

VisualState visual_state(const GenericStruct& s, const std::string& member) {
  VisualState v;
  v.size = {get_float(s, member + "::size[0]"), get_float(s, member + "::size[1]")};
  // Stored order 2, 1, 0, 3.
  static constexpr int kOrder[4] = {2, 1, 0, 3};
  // The loop index is the destination: color[0] takes stored entry 2 and color[2] takes stored
  // entry 0, while entries 1 and 3 keep their places.
  for (int i = 0; i < 4; ++i) v.color[i] = narrow<std::uint8_t>(get_int(s, fmt::format("{}::color[{}]", member, kOrder[i])));
  v.rotation_delta = get_float(s, member + "::rotationDelta");
  v.rotation_total = get_float(s, member + "::rotationTotal");
  v.scale = get_float(s, member + "::scale");
  return v;
}

// The name of a referenced effect: the "name" text of the reference struct.
std::optional<std::string> effect_name(const GenericStruct& s, std::string_view member) {
  const GenericStruct* ref = generic_get_struct(s, member);
  if (ref == nullptr) return std::nullopt;
  auto name = generic_get_string(*ref, "name");
  // An empty name counts as no reference, so a caller that gets a value can rely on it being
  // non-empty.
  if (!name || name->empty()) return std::nullopt;
  return name;
}

// The raw kind decides which member of "visuals" is read: 9 takes pairs of material names from
// "markArray", and the other kinds take single entries. A missing "visuals" struct gives an empty
// list.
std::vector<ElemVisual> visuals_of(const Zone& zone, const GenericStruct& elem, std::uint8_t raw_kind) {
  std::vector<ElemVisual> out;
  const GenericStruct* visuals = generic_get_struct(elem, "visuals");
  if (visuals == nullptr) return out;
  if (raw_kind == 9) {
    for (auto& [a, b] : fx_mark_material_names(zone, generic_get_structs(*visuals, "markArray"))) {
      DecalVisual d;
      d.materials[0] = std::move(a);
      d.materials[1] = std::move(b);
      out.emplace_back(std::move(d));
    }
    return out;
  }
  std::span<const GenericStruct> entries = generic_get_structs(*visuals, "array");
  // "instance" is consulted only when "array" yields nothing, so the two are never merged.
  if (entries.empty()) entries = generic_get_structs(*visuals, "instance");
  for (const GenericStruct& v : entries) {
    FxElemVisual fv = fx_elem_visual(zone, raw_kind, v);
    using K = FxElemVisual::Kind;
    switch (fv.kind) {
      case K::Material: out.emplace_back(MaterialVisual{std::move(fv.name)}); break;
      case K::Model: out.emplace_back(ModelVisual{std::move(fv.name)}); break;
      case K::Runner: out.emplace_back(EffectVisual{std::move(fv.name)}); break;
      case K::Sound: out.emplace_back(SoundVisual{std::move(fv.name)}); break;
      // An entry that resolves to nothing is dropped, so the result can be shorter than the stored
      // list and its indices need not match the stored ones.
      case K::None: break;
    }
  }
  return out;
}

}  // namespace

ElemDef convert_fx_elem(const Zone& zone, const GenericStruct& s) {
  ElemDef e;
  // Set first because both the kind mapping below and visuals_of further down work from this
  // narrowed byte.
  e.raw_kind = narrow<std::uint8_t>(get_int(s, "elemType"));
  e.kind = elem_kind_of(e.raw_kind);
  e.flags = narrow<std::uint32_t>(get_int(s, "flags"));
  // Every element is read in the looping form, because telling one-shot elements apart takes the
  // effect's counts, which aren't available here. convert_fx_effect does that afterwards with
  // mark_one_shot_elements; an element converted on its own keeps this form.
  e.spawn = SpawnLooping{narrow<std::int32_t>(get_int(s, "spawn::looping::intervalMsec")),
                         narrow<std::int32_t>(get_int(s, "spawn::looping::count"))};
  e.spawn_range = float_range(s, "spawnRange");
  e.fade_in_range = float_range(s, "fadeInRange");
  e.fade_out_range = float_range(s, "fadeOutRange");
  e.spawn_frustum_cull_radius = get_float(s, "spawnFrustumCullRadius");
  e.spawn_delay_msec = int_range(s, "spawnDelayMsec");
  e.life_span_msec = int_range(s, "lifeSpanMsec");
  e.spawn_origin = float_ranges3(s, "spawnOrigin");
  e.spawn_offset_radius = float_range(s, "spawnOffsetRadius");
  e.spawn_offset_height = float_range(s, "spawnOffsetHeight");
  e.spawn_angles = float_ranges3(s, "spawnAngles");
  e.angular_velocity = float_ranges3(s, "angularVelocity");
  e.initial_rotation = float_range(s, "initialRotation");
  e.gravity = float_range(s, "gravity");
  e.reflection_factor = float_range(s, "reflectionFactor");
  e.atlas.behavior = narrow<std::uint8_t>(get_int(s, "atlas::behavior"));
  e.atlas.index = narrow<std::uint8_t>(get_int(s, "atlas::index"));
  e.atlas.fps = narrow<std::uint8_t>(get_int(s, "atlas::fps"));
  e.atlas.loop_count = narrow<std::uint8_t>(get_int(s, "atlas::loopCount"));
  e.atlas.col_index_bits = narrow<std::uint8_t>(get_int(s, "atlas::colIndexBits"));
  e.atlas.row_index_bits = narrow<std::uint8_t>(get_int(s, "atlas::rowIndexBits"));
  // Below 1 (a negative count included) gives 1; larger values keep their low 16 bits.
  const std::int64_t entries = get_int(s, "atlas::entryCount");
  // The test is made on the full 64-bit value before narrowing: -1 gives 1, where its low 16 bits
  // alone would give 65535.
  e.atlas.entry_count = entries < 1 ? std::uint16_t{1} : narrow<std::uint16_t>(entries);
  for (const GenericStruct& v : generic_get_structs(s, "velSamples"))
    e.vel_samples.push_back({vec_range(v, "local::velocity"), vec_range(v, "local::totalDelta"),
                             vec_range(v, "world::velocity"), vec_range(v, "world::totalDelta")});
  for (const GenericStruct& v : generic_get_structs(s, "visSamples"))
    e.vis_samples.push_back({visual_state(v, "base"), visual_state(v, "amplitude")});
  e.visuals = visuals_of(zone, s, e.raw_kind);
  e.effect_on_impact = effect_name(s, "effectOnImpact");
  e.effect_on_death = effect_name(s, "effectOnDeath");
  e.effect_emitted = effect_name(s, "effectEmitted");
  e.emit_dist = float_range(s, "emitDist");
  e.emit_dist_variance = float_range(s, "emitDistVariance");
  // Without a "trailDef" struct, e.trail keeps its default-constructed state.
  if (const GenericStruct* t = generic_get_struct(s, "trailDef")) {
    TrailDef trail;
    for (const GenericStruct& v : generic_get_structs(*t, "verts"))
      trail.verts.push_back({{get_float(v, "pos[0]"), get_float(v, "pos[1]")},
                             {get_float(v, "normal[0]"), get_float(v, "normal[1]")},
                             get_float(v, "texCoord")});
    // Indices are taken only when the member is held as raw bytes; with any other representation,
    // or no member, trail.inds stays as constructed.
    if (const GenericValue* inds = generic_struct_member(*t, "inds"))
      if (const auto* b = std::get_if<gv::Bytes>(inds)) trail.inds = collect_strided_shorts(b->data, 2);
    trail.scroll_time_msec = narrow<std::int32_t>(get_int(*t, "scrollTimeMsec"));
    // Both distances are read as integers and then converted; a float holds whole numbers exactly
    // up to 16777216.
    trail.repeat_dist = static_cast<float>(get_int(*t, "repeatDist"));
    trail.split_dist = static_cast<float>(get_int(*t, "splitDist"));
    e.trail = std::move(trail);
  }
  for (int i = 0; i < 3; ++i) {
    e.coll_mins[i] = get_float(s, fmt::format("collMins[{}]", i));
    e.coll_maxs[i] = get_float(s, fmt::format("collMaxs[{}]", i));
  }
  e.sort_order = narrow<std::uint8_t>(get_int(s, "sortOrder"));
  e.lighting_frac = narrow<std::uint8_t>(get_int(s, "lightingFrac"));
  return e;
}

EffectDef convert_fx_effect(const Zone& zone, const GenericStruct& s) {
  EffectDef d;
  d.name = generic_get_string(s, "name").value_or(std::string());
  d.flags = narrow<std::uint32_t>(get_int(s, "flags"));
  d.msec_looping_life = narrow<std::int32_t>(get_int(s, "msecLoopingLife"));
  for (const GenericStruct& e : generic_get_structs(s, "elemDefs")) d.elems.push_back(convert_fx_elem(zone, e));
  auto count = [&](const char* m) {
    const std::int64_t v = get_int(s, m);
    // A negative count becomes 0; cast directly, -1 would turn into 18446744073709551615 elements.
    return v < 0 ? std::uint64_t{0} : static_cast<std::uint64_t>(v);
  };
  d.count_looping = count("elemDefCountLooping");
  d.count_one_shot = count("elemDefCountOneShot");
  d.count_emission = count("elemDefCountEmission");
  // Has to come last: it works on the complete element list, in stored order, together with the
  // looping and one-shot counts read just above.
  mark_one_shot_elements(d.elems, d.count_looping, d.count_one_shot);
  return d;
}

// Each input struct yields exactly one entry, in order, even when its "nonflesh" or "flesh" lists
// are empty, so an entry's index is the same as in the stored table.
std::vector<ImpactEntry> convert_impact_entries(const Zone& zone, std::span<const GenericStruct> entries) {
  std::vector<ImpactEntry> out;
  out.reserve(entries.size());
  for (const GenericStruct& e : entries) {
    ImpactEntry entry;
    const auto nonflesh = generic_get_items(e, "nonflesh");
    const auto flesh = generic_get_items(e, "flesh");
    entry.nonflesh = asset_ref_names(zone, nonflesh);
    entry.flesh = asset_ref_names(zone, flesh);
    out.push_back(std::move(entry));
  }
  return out;
}

ImpactTable convert_fx_impact_table(const Zone& zone, const GenericStruct& s) {
  ImpactTable t;
  // A missing name becomes an empty string here, unlike in effect_name, where absence stays
  // visible to the caller.
  t.name = generic_get_string(s, "name").value_or(std::string());
  t.entries = convert_impact_entries(zone, generic_get_structs(s, "table"));
  return t;
}

}  // namespace drelk::fx
