// Effect definitions looked up by name in the loaded zones, and their
// element visuals: materials, models, runner effects and decal marks.
#include <fmt/format.h>

#include "base/env.hpp"
#include "base/number.hpp"
#include "drelk/fx/convert.hpp"
#include "drelk/zone/kinds.hpp"
#include "engine/core/log.hpp"
#include "game/content/content.hpp"
#include "game/content/material.hpp"
#include "game/fx/fx.hpp"
#include "game/models/zone_model.hpp"

namespace fx {
namespace {

using drelk::fx::ElemKind;

constexpr std::uint32_t kFxAssetType = 25;
constexpr std::uint32_t kMaterialAssetType = 4;
constexpr std::uint32_t kModelAssetType = 3;

// Part of a name to dump, read once; unset and empty text both mean no dump. Materials and effects
// are dumped when their name contains it.
const std::optional<std::string>& dump_filter() {
  static const std::optional<std::string> v = [] {
    auto t = base::env_text("TARNWICK_FXDUMP");
    return t && !t->empty() ? t : std::nullopt;
  }();
  return v;
}

// Scales the feather of materials that are not additive. A missing or unreadable setting gives 1,
// which leaves the feather as it is.
float feather_factor() {
  static const float v = [] {
    auto t = base::env_text("TARNWICK_FXFEATHER");
    auto f = t ? base::parse_f32(*t) : std::nullopt;
    return f ? *f : 1.0f;
  }();
  return v;
}

// The first asset of this type and exact name, walking zones and assets in order.
std::optional<std::pair<std::size_t, std::size_t>> find_asset(const content::Content& c, std::string_view name,
                                                                std::uint32_t type) {
  for (std::size_t z = 0; z < c.zone_count(); ++z) {
    const auto& zone = c.zone(z);
    for (std::size_t a = 0; a < zone.assets.size(); ++a)
      if (zone.assets[a].type == type && drelk::asset_name(zone.assets[a]) == name) return std::pair{z, a};
  }
  return std::nullopt;
}

// The table follows the order of ElemKind and has to change with it. Values above 11 are clamped
// to the last entry, "Unknown", so the lookup stays inside the table.
std::string kind_name(ElemKind k) {
  static constexpr const char* kNames[] = {"BillboardSprite", "OrientedSprite", "Tail",  "Trail",
                                           "Cloud",           "Model",          "OmniLight", "SpotLight",
                                           "Sound",           "Decal",          "Runner",    "Unknown"};
  return kNames[std::min<std::size_t>(static_cast<std::size_t>(k), 11)];
}

std::string range_text(const drelk::fx::FloatRange& r) { return fmt::format("({}, {})", r.base, r.amplitude); }
std::string range_text(const drelk::fx::IntRange& r) { return fmt::format("({}, {})", r.base, r.amplitude); }

// A decal shows its two materials, with "-" for a missing one, and a sound shows its alias. Any
// other alternative must have a name member, or this does not compile.
std::string visual_names(const drelk::fx::ElemDef& e) {
  std::string out = "[";
  for (std::size_t i = 0; i < e.visuals.size(); ++i) {
    out += i ? ", " : "";
    std::visit(
        [&](const auto& v) {
          using V = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<V, drelk::fx::DecalVisual>)
            out += fmt::format("decal({}, {})", v.materials[0].value_or("-"), v.materials[1].value_or("-"));
          else if constexpr (std::is_same_v<V, drelk::fx::SoundVisual>) out += v.alias;
          else out += v.name;
        },
        e.visuals[i]);
  }
  return out + "]";
}

// Writes two log lines per element: the first with spawn, life, fades, the first visual sample and
// the visuals, the second with alpha over all samples, atlas and spawn shape. Elements without
// samples print None.
void dump_elements(const FxDef& d) {
  for (std::size_t i = 0; i < d.elems.size(); ++i) {
    const auto& e = d.elems[i];
    std::string spawn = std::visit(
        [](const auto& s) {
          using S = std::decay_t<decltype(s)>;
          if constexpr (std::is_same_v<S, drelk::fx::SpawnOneShot>)
            return fmt::format("OneShot {{ count: {} }}", range_text(s.count));
          else return fmt::format("Looping {{ interval_msec: {}, count: {} }}", s.interval_msec, s.count);
        },
        e.spawn);
    auto first = [&](auto field) -> std::string {
      if (e.vis_samples.empty()) return "None";
      return fmt::format("Some({})", field(e.vis_samples[0]));
    };
    auto colour = [](const drelk::fx::VisualState& v) {
      return fmt::format("[{}, {}, {}, {}]", v.color[0], v.color[1], v.color[2], v.color[3]);
    };
    eng::log::info("fxdump {}[{}]: {} flags {:x} spawn {} life {} fade in {} out {} samples {} colour {}+{} size {}+{} "
                   "scale {}+{} visuals {}",
                   d.name, i, kind_name(e.kind), e.flags, spawn, range_text(e.life_span_msec),
                   range_text(e.fade_in_range), range_text(e.fade_out_range), e.vis_samples.size(),
                   first([&](const auto& s) { return colour(s.base); }),
                   first([&](const auto& s) { return colour(s.amplitude); }),
                   first([](const auto& s) { return fmt::format("[{}, {}]", s.base.size[0], s.base.size[1]); }),
                   first([](const auto& s) { return fmt::format("[{}, {}]", s.amplitude.size[0], s.amplitude.size[1]); }),
                   first([](const auto& s) { return fmt::format("{}", s.base.scale); }),
                   first([](const auto& s) { return fmt::format("{}", s.amplitude.scale); }), visual_names(e));
    // One number per sample, the larger of base and amplitude alpha: 0.2 and 0.5 print 0.5.
    std::string alphas = "[";
    for (std::size_t k = 0; k < e.vis_samples.size(); ++k)
      alphas += fmt::format("{}{}", k ? ", " : "",
                            std::max(e.vis_samples[k].base.color[3], e.vis_samples[k].amplitude.color[3]));
    alphas += "]";
    const auto& a = e.atlas;
    eng::log::info("fxdump {}[{}] alpha over life: {} atlas {} spawn origin [{}, {}, {}] offset radius {} vel samples {}",
                   d.name, i, alphas,
                   fmt::format("Atlas {{ behavior: {}, index: {}, fps: {}, loop_count: {}, col_index_bits: {}, "
                               "row_index_bits: {}, entry_count: {} }}",
                               a.behavior, a.index, a.fps, a.loop_count, a.col_index_bits, a.row_index_bits,
                               a.entry_count),
                   range_text(e.spawn_origin[0]), range_text(e.spawn_origin[1]), range_text(e.spawn_origin[2]),
                   range_text(e.spawn_offset_radius), e.vel_samples.size());
  }
}

// Turns a material name into an index into the effect materials, by way of the cache, the zone
// search, the technique check, the blend state and the texture conversion. Success and failure are
// both cached under the name without its leading commas, so the work and the dump run at most once
// per cached name.
ElemVisual resolve_material(FxState& state, content::Content* content, const FxAssets& assets, std::string_view raw) {
  const std::string name(trim_commas(raw));
  if (auto it = state.material_cache.find(name); it != state.material_cache.end())
    return it->second ? ElemVisual{VisualMaterial{*it->second}} : ElemVisual{VisualNone{}};
  auto unusable = [&]() -> ElemVisual {
    eng::log::debug("effect material {} skipped", name);
    state.material_cache[name] = std::nullopt;
    return VisualNone{};
  };
  // Indices are 16 bits wide, so a full table refuses further materials; otherwise an index would
  // wrap round to an earlier one.
  if (!content || state.elem_materials.size() >= 0xFFFF) return unusable();
  const auto at = find_asset(*content, name, kMaterialAssetType);
  if (!at) return unusable();
  const auto& zone = content->zone(at->first);
  const auto* m = drelk::asset_if<drelk::MaterialAsset>(&zone.assets[at->second].value);
  if (!m) return unusable();
  std::string technique;
  // Without a usable index the technique name stays empty, which passes the distortion test below.
  if (m->technique_set.index && *m->technique_set.index < zone.assets.size())
    technique = drelk::asset_name(zone.assets[*m->technique_set.index]);
  if (technique.find("distortion") != std::string::npos) return unusable();
  const auto [bits, second] = effect_state_words(*m);
  const bool additive = effect_blend_additive(bits);
  if (const auto& f = dump_filter(); f && m->name.find(*f) != std::string::npos) {
    std::string constants = "[";
    for (std::size_t i = 0; i < m->constants.size(); ++i) {
      const auto& c = m->constants[i];
      constants += fmt::format("{}{} [{}, {}, {}, {}]", i ? ", " : "", c.name, c.literal[0], c.literal[1],
                               c.literal[2], c.literal[3]);
    }
    std::string images = "[";
    for (std::size_t i = 0; i < m->textures.size(); ++i) {
      const auto& img = m->textures[i].image;
      images += i ? ", " : "";
      images += img.index && *img.index < zone.assets.size() ? drelk::asset_name(zone.assets[*img.index]) : "-";
    }
    eng::log::info("fxdump material {} [{}] bits [{:x}, {:x}] constants {}] images {}]", m->name, technique, bits,
                   second, constants, images);
  }
  // A positive featherParms becomes its reciprocal scaled by kInch, so doubling the constant
  // halves the feather. Zero and negative values leave the feather at 0, which also avoids
  // dividing by zero.
  float feather = 0.0f;
  for (const auto& c : m->constants)
    if (c.name == "featherParms" && c.literal[0] > 0.0f) feather = kInch / c.literal[0];
  if (!additive) feather *= feather_factor();
  // The colour texture of the material as the world converts it.
  eng::ImageRef texture;
  if (assets.materials && assets.images) {
    const content::ConvertedMaterial cm = content::convert_zone_material(
        *content, at->first, at->second, *assets.materials, *assets.images, assets.records.materials);
    if (cm.material)
      if (const auto* sm = assets.materials->get(*cm.material)) texture = sm->base_color_texture;
  }
  // A material without a colour texture is refused; this also covers a run without the material or
  // image stores.
  if (!texture.valid()) return unusable();
  FxMaterial fm;
  // Positions matter, since fx_custom_material copies these four into the uniform as they stand:
  // the additive flag is first and the feather third.
  fm.params = {additive ? 1.0f : 0.0f, 1000.0f, feather, 0.0f};
  fm.texture = texture;
  if (assets.buffers) fm.verts = fx_vertex_buffer(*assets.buffers);
  const auto index = static_cast<std::uint16_t>(state.elem_materials.size());
  // Three parallel lists grow together here, and the cached index addresses all of them. Without a
  // material store an empty handle is still pushed, so that they stay aligned.
  state.elem_materials.push_back(assets.fx_materials ? assets.fx_materials->add(fx_custom_material(fm))
                                                     : eng::Handle<eng::CustomMaterial>{});
  state.elem_material_values.push_back(fm);
  state.blended.push_back(!additive);
  state.material_cache[name] = index;
  return VisualMaterial{index};
}

// Builds drawable parts from the first entry of the model's lods, one mesh and material pair for
// each surface that converts. Failing surfaces are skipped, and the model counts as missing only
// when no part is left. Both outcomes are cached by name.
ElemVisual resolve_model(FxState& state, content::Content* content, const FxAssets& assets, std::string_view raw) {
  const std::string name(trim_commas(raw));
  if (auto it = state.model_cache.find(name); it != state.model_cache.end())
    return it->second ? ElemVisual{VisualModel{*it->second}} : ElemVisual{VisualNone{}};
  std::vector<std::pair<eng::Handle<eng::Mesh>, eng::Handle<eng::StandardMaterial>>> parts;
  if (content && assets.meshes && assets.materials && assets.images && state.effect_models.size() < 0xFFFF)
    if (const auto at = find_asset(*content, name, kModelAssetType)) {
      const auto& zone = content->zone(at->first);
      if (const auto* m = drelk::asset_if<drelk::XModelAsset>(&zone.assets[at->second].value); m && !m->lods.empty()) {
        const auto& lod = m->lods.front();
        // Surface numbers count through the whole model and not within the level: first_surf 2
        // with surf_count 3 visits 2, 3 and 4.
        for (std::size_t s = lod.first_surf; s < std::size_t(lod.first_surf) + lod.surf_count; ++s) {
          if (s >= m->materials.size() || !m->materials[s].index) continue;
          auto mesh =
              models::build_model_meshes(*content, at->first, at->second, s, *assets.meshes, assets.records.boxes);
          if (!mesh) continue;
          const auto cm = content::convert_zone_material(*content, at->first, *m->materials[s].index, *assets.materials,
                                                         *assets.images, assets.records.materials);
          if (!cm.material) continue;
          parts.emplace_back(*mesh, *cm.material);
        }
      }
    }
  if (parts.empty()) {
    eng::log::warn("effect model {} not found", name);
    state.model_cache[name] = std::nullopt;
    return VisualNone{};
  }
  const auto index = static_cast<std::uint16_t>(state.effect_models.size());
  state.effect_models.push_back(std::move(parts));
  state.model_cache[name] = index;
  return VisualModel{index};
}

// Picks the resolver by element kind and uses the visual only if the alternative it holds fits
// that kind. A mismatch gives VisualNone, as do light and sound elements.
ElemVisual resolve_visual(FxState& state, content::Content* content, const FxAssets& assets,
                          const drelk::fx::ElemDef& e, const drelk::fx::ElemVisual& v) {
  const auto kind = static_cast<std::uint8_t>(e.kind);
  // Going by the order in kind_name, 0 to 4 are the two sprites, tail, trail and cloud; reordering
  // the enum would break this test.
  if (kind <= 4)
    if (const auto* m = std::get_if<drelk::fx::MaterialVisual>(&v)) return resolve_material(state, content, assets, m->name);
  if (e.kind == ElemKind::Model)
    if (const auto* m = std::get_if<drelk::fx::ModelVisual>(&v)) return resolve_model(state, content, assets, m->name);
  if (e.kind == ElemKind::Runner)
    if (const auto* r = std::get_if<drelk::fx::EffectVisual>(&v)) {
      // The runner's effect is loaded at once, so a chain of runners is resolved within the first
      // lookup of its head.
      if (auto id = fx_def_lookup(state, content, assets, r->name)) return VisualEffect{*id};
      return VisualNone{};
    }
  if (e.kind == ElemKind::Decal)
    if (const auto* d = std::get_if<drelk::fx::DecalVisual>(&v)) return VisualDecal{*d};
  return VisualNone{};
}

}  // namespace

// Tries entry 5, then entry 4, and takes the first that points at an existing pair; 255 means no
// entry. Failing both, the first pair serves, or zeros when there is none. With 255 at 5, 1 at 4
// and three pairs, the result is pair 1.
std::pair<std::uint32_t, std::uint32_t> effect_state_words(const drelk::MaterialAsset& m) {
  for (std::size_t tech : {5u, 4u}) {
    const std::uint8_t e = m.state_bits_entry[tech];
    if (e != 255 && e < m.state_bits.size()) return m.state_bits[e];
  }
  return m.state_bits.empty() ? std::pair<std::uint32_t, std::uint32_t>{0, 0} : m.state_bits.front();
}

// The lowest four bits are the source factor and the next four the destination: 0x25 has source 5
// and destination 2 and counts as additive, while 0x65 has destination 6 and does not.
bool effect_blend_additive(std::uint32_t bits) {
  const std::uint32_t src = bits & 0xF, dst = (bits >> 4) & 0xF;
  return dst == 2 && (src == 2 || src == 5 || src == 10);
}

// Only leading commas go: ",,a,b" gives "a,b". The result points into the caller's text, so the
// lookups copy it into a string before using it as a cache key.
std::string_view trim_commas(std::string_view name) {
  while (name.starts_with(',')) name.remove_prefix(1);
  return name;
}

// Returns a definition's index in state.defs, loading it on first request. Runner elements come
// back into this function through resolve_visual, so the effects they name are normally stored
// before the one that names them.
std::optional<std::uint32_t> fx_def_lookup(FxState& state, content::Content* content, const FxAssets& assets,
                                           std::string_view raw) {
  const std::string name(trim_commas(raw));
  if (auto it = state.def_cache.find(name); it != state.def_cache.end()) return it->second;
  // Cached as missing before the search: a definition reaching itself
  // through a runner sees itself as not found while it loads.
  state.def_cache[name] = std::nullopt;
  const auto at = content ? find_asset(*content, name, kFxAssetType) : std::nullopt;
  const auto* generic =
      at ? std::get_if<drelk::GenericAsset>(&content->zone(at->first).assets[at->second].value) : nullptr;
  // The missing mark set above stays in place, so later requests return nothing at once, with no
  // second search or warning.
  if (!generic) {
    eng::log::warn("effect {} not found", name);
    return std::nullopt;
  }
  const drelk::fx::EffectDef raw_def = drelk::fx::convert_fx_effect(content->zone(at->first), generic->value);
  FxDef def;
  def.name = raw_def.name;
  def.elems = raw_def.elems;
  // Saturates where a plain cast would wrap: a count of 2^32 becomes 0xFFFFFFFF and not 0.
  auto clamp_count = [](std::uint64_t v) { return static_cast<std::uint32_t>(std::min<std::uint64_t>(v, 0xFFFFFFFFu)); };
  def.looping_count = clamp_count(raw_def.count_looping);
  def.one_shot_count = clamp_count(raw_def.count_one_shot);
  def.emission_count = clamp_count(raw_def.count_emission);
  def.flags = raw_def.flags;
  // Negative lifetimes become 0 and do not turn into huge unsigned values.
  def.looping_life_msec = raw_def.msec_looping_life > 0 ? static_cast<std::uint32_t>(raw_def.msec_looping_life) : 0;
  // visuals[i] runs parallel to elems[i].visuals. Unusable entries are kept as VisualNone, so an
  // index means the same in both.
  def.visuals.resize(def.elems.size());
  for (std::size_t i = 0; i < def.elems.size(); ++i)
    for (const auto& v : def.elems[i].visuals) def.visuals[i].push_back(resolve_visual(state, content, assets, def.elems[i], v));
  eng::log::debug("effect {}: {} elements", name, def.elems.size());
  if (const auto& f = dump_filter(); f && name.find(*f) != std::string::npos) dump_elements(def);
  // The id is taken only now because resolving the visuals may have added definitions: with none
  // loaded, an effect A that runs B gives B id 0 and A id 1. Taken before that step, A's id would
  // point at B.
  const auto id = static_cast<std::uint32_t>(state.defs.size());
  state.defs.push_back(std::move(def));
  state.def_cache[name] = id;
  return id;
}

}  // namespace fx
