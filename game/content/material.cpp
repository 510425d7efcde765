/*
 * Converts zone materials to engine materials. A request is first resolved to the record that
 * defines the material, then answered from the cache or built by convert, which picks the images,
 * decodes the state bits and applies the name rules. Prefetching goes through the same
 * image-picking helpers to load those textures ahead into the texture cache. A change to which
 * textures convert loads, or in what order, must therefore be made in the prefetch as well.
 */
#include "game/content/material.hpp"

#include <set>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "base/ascii.hpp"
#include "base/debug_text.hpp"
#include "base/env.hpp"
#include "base/panic.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/content/tunables.hpp"
#include "game/content/zone_routines.hpp"
#include "game/textures/texture_cache.hpp"
#include "game/textures/texture_requests.hpp"
#include "game/textures/tunables.hpp"
#include "game/tune/store.hpp"

namespace content {
namespace {

std::string_view strip_commas(std::string_view s) {
  while (!s.empty() && s.front() == ',') s.remove_prefix(1);
  return s;
}
bool contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

// Null when the link is empty, points past the zone's assets or names an asset that is no image,
// so callers need a single check.
const drelk::ImageAsset* image_of(const drelk::Zone& zone, const drelk::AssetLink& link) {
  if (link.empty() || *link.index >= zone.assets.size()) return nullptr;
  return std::get_if<drelk::ImageAsset>(&zone.assets[*link.index].value);
}

// Blend factor codes.
constexpr std::uint32_t kZero = 1, kOne = 2, kSrcColor = 3, kSrcAlpha = 5, kInvDestColor = 10, kDestColor = 9;

const char* alpha_name(const eng::AlphaMode& a) {
  switch (a.kind) {
    case eng::AlphaModeKind::Opaque: return "Opaque";
    case eng::AlphaModeKind::Mask: return "Mask";
    case eng::AlphaModeKind::Blend: return "Blend";
    case eng::AlphaModeKind::Premultiplied: return "Premultiplied";
    case eng::AlphaModeKind::Add: return "Add";
    case eng::AlphaModeKind::Multiply: return "Multiply";
    case eng::AlphaModeKind::AlphaToCoverage: return "AlphaToCoverage";
  }
  return "?";
}

// The variable can only force the maps on: with a value other than "1", such as "0", the tunable
// still decides.
bool roughness_maps_on() {
  auto v = base::env_text("TARNWICK_UPSCALED");
  if (v && *v == "1") return true;
  return tune::get(textures::tunable::kUpscaleOn) > 0.5f;
}

// Without a usable technique set the name is empty, so none of the technique rules match.
std::string technique_of(const drelk::Zone& zone, const drelk::MaterialAsset& m) {
  if (!m.technique_set.empty() && *m.technique_set.index < zone.assets.size())
    return drelk::asset_name(zone.assets[*m.technique_set.index]);
  return std::string();
}

// Shadow-caster techniques and the names TARNWICK_HIDEMAT lists convert to nothing.
bool left_out(const drelk::MaterialAsset& m, std::string_view t) {
  {
    // Leading commas are dropped before the test. "_shadowcaster" alone matches, while
    // "shadowcaster" without the underscore is converted as usual.
    const std::string_view bare = strip_commas(t);
    if (bare.size() >= 13 && bare.ends_with("_shadowcaster")) return true;
  }
  if (auto hide = base::env_text("TARNWICK_HIDEMAT")) {
    std::string_view rest = *hide;
    while (true) {
      const auto comma = rest.find(',');
      const std::string_view item = rest.substr(0, comma);
      // Items match as case-sensitive parts of the name. Empty items must be skipped, because an
      // empty string is found in every name: ",,crate" hides "wood_crate", and ",," hides nothing.
      if (!item.empty() && contains(m.name, item)) return true;
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
  }
  return false;
}

// The colour image: the first colour texture, else the first function or plain 2D one.
std::optional<std::string> colour_image_of(const drelk::Zone& zone, const drelk::MaterialAsset& m) {
  std::optional<std::string> colour_image;
  for (const auto& tex : m.textures)
    if (TextureRole::of(tex.semantic).kind == TextureRole::Kind::Color) {
      if (const auto* img = image_of(zone, tex.image)) colour_image = img->name;
      // Stops at the first colour texture even if its image did not resolve; later colour textures
      // are not tried, and the fallback search below runs instead.
      break;
    }
  if (!colour_image)
    for (const auto& tex : m.textures) {
      const auto role = TextureRole::of(tex.semantic);
      if (role.kind == TextureRole::Kind::Function || (role.kind == TextureRole::Kind::Other && role.other == 0)) {
        if (const auto* img = image_of(zone, tex.image)) colour_image = img->name;
        break;
      }
    }
  return colour_image;
}

// The first specular texture's image, unless it is a built-in "$" one.
std::optional<std::string> specular_image_of(const drelk::Zone& zone, const drelk::MaterialAsset& m) {
  for (const auto& tex : m.textures)
    if (TextureRole::of(tex.semantic).kind == TextureRole::Kind::Specular) {
      if (const auto* img = image_of(zone, tex.image); img && !strip_commas(img->name).starts_with("$"))
        return img->name;
      // The first specular texture settles it: if it is a "$" image or does not resolve, a later
      // one is not considered.
      return std::nullopt;
    }
  return std::nullopt;
}

// The commas go first, so ",t3" asks for "t3.rough".
std::string rough_image_name(std::string_view colour_image) {
  return fmt::format("{}.rough", strip_commas(colour_image));
}

// Builds one material and adds it to the store; a record that is no material, or one left out,
// gives an empty result. The rules run in a fixed order because later ones read or overwrite what
// earlier ones set: state bits, then the lamp glow, then the objective look.
ConvertedMaterial convert(Content& content, std::size_t zi, std::size_t ai,
                          eng::Assets<eng::StandardMaterial>& materials, eng::Assets<eng::Image>& images,
                          MaterialInfos* infos) {
  const drelk::Zone& zone = content.zone(zi);
  const auto* m = drelk::asset_if<drelk::MaterialAsset>(&zone.assets[ai].value);
  if (m == nullptr) return {};
  const std::string technique = technique_of(zone, *m);
  // A view into `technique`, which must stay alive as long as `t` is used.
  const std::string_view t = technique;
  if (left_out(*m, t)) return {};
  const bool is_sky = contains(t, "sky");
  const std::optional<std::string> colour_image = colour_image_of(zone, *m);

  std::optional<std::pair<std::uint32_t, std::uint32_t>> bits;
  // The first of these slots with an entry inside state_bits supplies the render state. 255 counts
  // as no entry. If none of the four has one, the material's first state bits are used.
  for (std::size_t slot : {7u, 8u, 4u, 5u}) {
    const std::uint8_t e = m->state_bits_entry[slot];
    if (e != 255 && e < m->state_bits.size()) {
      bits = m->state_bits[e];
      break;
    }
  }
  if (!bits && !m->state_bits.empty()) bits = m->state_bits.front();

  eng::StandardMaterial out;
  out.base_color = {1, 1, 1, 1};
  out.emissive = {0, 0, 0};
  out.perceptual_roughness = 0.85f;
  out.metallic = 0.0f;
  out.reflectance = 0.2f;
  if (colour_image) {
    if (auto h = textures::load_game_texture(content.texture_cache, *colour_image, true, content.archives.get(), images))
      out.base_color_texture = *h;
  }
  // Runs after the load, so it reports both a material that names no colour image and one whose
  // image could not be loaded. Skies are exempt.
  if (base::env_present("TARNWICK_MATAUDIT") && !out.base_color_texture.valid() && !is_sky) {
    std::string names = "[";
    bool first = true;
    for (const auto& tex : m->textures)
      if (const auto* img = image_of(zone, tex.image)) {
        names += (first ? "" : ", ") + base::debug_quote(img->name);
        first = false;
      }
    names += "]";
    spdlog::warn("mataudit: {} [{}] no colour (wanted {}); textures {}", m->name, technique,
                 colour_image ? "Some(" + base::debug_quote(*colour_image) + ")" : std::string("None"), names);
  }
  if (roughness_maps_on() && colour_image) {
    const std::string rough = rough_image_name(*colour_image);
    // A missing roughness map is no error: the material keeps its scalar roughness of 0.85.
    if (auto h = textures::load_game_texture(content.texture_cache, rough, false, content.archives.get(), images)) {
      out.metallic_roughness_texture = *h;
      out.perceptual_roughness = 1.0f;
      out.metallic = 0.0f;
    }
  }
  if (contains(t, "_ambient")) {
    out.base_color = {0.5f, 0.5f, 0.5f, 1.0f};
    out.reflectance = 0.0f;
  }
  if (bits) {
    const std::uint32_t w0 = bits->first, w1 = bits->second;
    // The first word holds the source factor in bits 0-3, the destination factor in 4-7 and the
    // blend operation in 8-10. For example 0x122 reads as source 2, destination 2, operation 1:
    // one plus one, so additive.
    const std::uint32_t src = w0 & 0xF, dst = (w0 >> 4) & 0xF, op = (w0 >> 8) & 0x7;
    // Operation 0, or one times source plus zero times destination, simply replaces the target and
    // so counts as no blending. The alpha test is looked at just in that case.
    if (op != 0 && !(src == kOne && dst == kZero)) {
      if ((src == kZero && dst == kSrcColor) || (src == kDestColor && dst == kZero) ||
          (src == kDestColor && dst == kSrcColor))
        out.alpha_mode = eng::AlphaMode::multiply();
      else if ((src == kOne || src == kSrcAlpha || src == kInvDestColor) && dst == kOne)
        out.alpha_mode = eng::AlphaMode::add();
      else
        out.alpha_mode = eng::AlphaMode::blend();
    } else {
      const std::uint32_t test = (w0 >> 12) & 0x3;
      // Bit 11 switches the test off. Test value 1 gets the low cutoff 0.01; 2 and 3 get 0.5.
      if (test != 0 && (w0 & (1u << 11)) == 0)
        out.alpha_mode = eng::AlphaMode::mask(test == 1 ? 0.01f : 0.5f);
    }
    // Values 0 and 2 leave the engine material's default culling.
    const std::uint32_t cull = (w0 >> 14) & 0x3;
    if (cull == 1) {
      out.double_sided = true;
      out.cull_mode = eng::CullMode::None;
    } else if (cull == 3) {
      out.cull_mode = eng::CullMode::Front;
    }
    if (((w1 >> 4) & 0x3) != 0) out.depth_bias = 2.0f;
    // Reads the alpha mode, so it must follow the blend decision above.
    if (out.alpha_mode.kind == eng::AlphaModeKind::Add || (src == kDestColor && dst == kSrcColor) ||
        contains(t, "unlit"))
      out.unlit = true;
  }
  // Blended lamps do not glow, and neither does a material without state bits, as `unlit` is set
  // from them. The name must contain "_on" and one of the lamp words: "Street_LAMP_on" qualifies
  // once lowered.
  if (out.unlit &&
      (out.alpha_mode.kind == eng::AlphaModeKind::Opaque || out.alpha_mode.kind == eng::AlphaModeKind::Mask)) {
    const std::string lower = base::to_ascii_lower(m->name);
    bool lamp = false;
    if (contains(lower, "_on"))
      for (std::string_view w : {"light", "lamp", "bulb", "fluo", "lantern"})
        if (contains(lower, w)) {
          lamp = true;
          break;
        }
    if (lamp) {
      const float g = tune::get(tunable::kLampsGlow);
      // Scales the colour and leaves alpha as it was.
      out.base_color *= glm::vec4(g, g, g, 1.0f);
    }
  }
  if (contains(t, "nofog") || contains(t, "distfalloff")) out.fog_enabled = false;
  // Comes after the state-bit rules to override them: an additive objective material still ends up
  // opaque and lit. The match is case-sensitive, so "L_Objective" is not one.
  const bool objective = contains(t, "objective");
  if (objective) {
    out.alpha_mode = eng::AlphaMode::opaque();
    out.unlit = false;
    out.emissive = {1.0f, 0.75f, 0.15f};
  }
  if (auto log = base::env_text("TARNWICK_MATLOG"); log && !log->empty() && contains(m->name, *log)) {
    const std::string b = bits ? fmt::format("Some(({:x}, {:x}))", bits->first, bits->second) : std::string("None");
    spdlog::info("matlog: {} [{}] bits {} alpha {} depth bias {} colour {}", m->name, technique, b,
                 alpha_name(out.alpha_mode), out.depth_bias,
                 colour_image ? "Some(" + base::debug_quote(*colour_image) + ")" : std::string("None"));
  }
  // `out` is moved away here, so the log above has to read it first. The objective list and the
  // side record below need the new handle's id.
  auto handle = materials.add(std::move(out));
  if (objective) content.objective_materials.push_back(handle.id());
  MaterialInfo info;
  for (const auto& c : m->constants)
    if (c.name == "envMapParms") {
      info.env_params = c.literal;
      break;
    }
  // The specular image goes into the side record, not the engine material, and is recorded only if
  // it loads.
  if (const auto specular = specular_image_of(zone, *m))
    if (auto h = textures::load_game_texture(content.texture_cache, *specular, false, content.archives.get(), images))
      info.specular = std::make_pair(*specular, *h);
  info.name = base::to_ascii_lower(m->name);
  info.technique = base::to_ascii_lower(technique);
  // The name and technique are stored in lower case, though the technique rules above tested the
  // original spelling.
  if (infos) infos->table.insert_or_assign(handle.id(), std::move(info));
  return {handle, is_sky};
}

}  // namespace

void prefetch_material_textures(Content& content, std::size_t zone, std::span<const std::size_t> assets,
                                eng::Assets<eng::Image>& images) {
  // The textures in the order the conversions would load them one by one.
  std::vector<textures::TextureRequest> wanted;
  // Keeps a material that is listed twice, or reached through two references, from being requested
  // twice.
  std::set<RecordRef> seen;
  const bool rough_maps = roughness_maps_on();
  for (const std::size_t asset : assets) {
    // Indices outside the zones are passed over here, while convert_zone_material panics on them.
    if (zone >= content.zone_count() || asset >= content.zone(zone).assets.size()) continue;
    const RecordRef ref = resolve_material_ref(*content.zones, zone, asset);
    if (content.material_cache.contains(ref) || !seen.insert(ref).second) continue;
    const drelk::Zone& z = content.zone(ref.first);
    const auto* m = drelk::asset_if<drelk::MaterialAsset>(&z.assets[ref.second].value);
    // The same exclusions as in convert; without them a shadow caster's textures would be loaded
    // although no conversion asks for them.
    if (m == nullptr || left_out(*m, technique_of(z, *m))) continue;
    const auto colour = colour_image_of(z, *m);
    // Colour, roughness, specular is the order in which convert loads them. It has to stay the
    // same for the images to get the same ids with and without a prefetch.
    if (colour) wanted.push_back({*colour, true});
    if (colour && rough_maps) wanted.push_back({rough_image_name(*colour), false});
    if (const auto specular = specular_image_of(z, *m)) wanted.push_back({*specular, false});
  }
  textures::load_game_textures(content.texture_cache, wanted, content.archives.get(), images);
}

ConvertedMaterial convert_zone_material(Content& content, std::size_t zone, std::size_t asset,
                                        eng::Assets<eng::StandardMaterial>& materials, eng::Assets<eng::Image>& images,
                                        MaterialInfos* infos) {
  if (zone >= content.zone_count() || asset >= content.zone(zone).assets.size())
    base::panic("convert_zone_material: asset outside the loaded zones");
  const RecordRef ref = resolve_material_ref(*content.zones, zone, asset);
  // A hit returns the same handle and does not touch `infos`; the side record was written, if at
  // all, by the first conversion.
  if (auto it = content.material_cache.find(ref); it != content.material_cache.end()) return it->second;
  ConvertedMaterial result = convert(content, ref.first, ref.second, materials, images, infos);
  // Empty results are cached too, so a left-out material is not examined again.
  content.material_cache.emplace(ref, result);
  return result;
}

}  // namespace content
