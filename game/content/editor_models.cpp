/*
 * Filters asset names for the editor's palette and turns a chosen name into drawable parts,
 * collision boxes and bounds. A name first goes through find_model, which gives the zone and asset
 * position of the model. resolve_editor_model then builds parts from the first level of detail,
 * and editor_model_preview adds bounds, boxes, solidity and surface to them. Actor figures join
 * the parts of several names under one fixed box.
 */
#include "game/content/editor_models.hpp"

#include <array>

#include "base/ascii.hpp"
#include "game/content/content.hpp"
#include "game/content/material.hpp"
#include "game/content/zone_routines.hpp"
#include "game/models/units.hpp"

namespace content {
namespace {

// Case-sensitive substring search; the callers pass names already lowered.
bool has_any(std::string_view s, std::initializer_list<std::string_view> words) {
  for (auto w : words)
    if (s.find(w) != std::string_view::npos) return true;
  return false;
}

// Null for an asset of another type and for a model without levels of detail, so one check lets a
// caller read lods[0].
const drelk::XModelAsset* lod_model(const drelk::ZoneAsset& a) {
  const auto* m = drelk::asset_if<drelk::XModelAsset>(&a.value);
  return m && !m->lods.empty() ? m : nullptr;
}

// Zones are searched in order and the first one that knows the name decides: later zones are not
// tried, whatever resolve_model_ref answers.
std::optional<RecordRef> find_model(const Content& content, std::string_view name) {
  for (std::size_t zi = 0; zi < content.zone_count(); ++zi)
    if (auto ai = drelk::zone_find_asset(content.zone(zi), name))
      return resolve_model_ref(*content.zones, zi, *ai);
  return std::nullopt;
}

// A box from outside-game corners (inches), as engine minimum and maximum.
std::pair<glm::vec3, glm::vec3> engine_box(const drelk::Vec3f& lo, const drelk::Vec3f& hi) {
  // (x, y, z) becomes (x, z, -y). Negation turns the largest y into the smallest z, so the corners
  // trade that component: y from 0 to 10 inches gives z from -0.254 to 0 metres.
  return {glm::vec3(lo[0], lo[2], -hi[1]) * models::kInchesToMetres,
          glm::vec3(hi[0], hi[2], -lo[1]) * models::kInchesToMetres};
}

}  // namespace

// Works by exclusion on a lowered copy, so "W_AK47" falls to the "w_" prefix and a name no rule
// knows, even the empty one, is placeable.
bool editor_placeable_model(std::string_view raw) {
  const std::string name = base::to_ascii_lower(raw);
  const std::string_view n = name;
  for (std::string_view p : {"*", "w_", "peskar_", "tosvik_"})
    if (n.starts_with(p)) return false;
  // These words count anywhere in the name: "prop_fx_holder" is refused for its "fx", and
  // "vehicle_car_destroyed" never reaches the vehicle rules.
  if (has_any(n, {"viewmodel", "weapon_", "worldmodel", "body_", "head_", "playerbody", "viewhands", "gib", "tag_",
                  "fx", "_d_", "_dam", "destroyed", "chunk", "piece", "shard", "projectile", "shell", "clip_", "_mag",
                  "hardpoint", "flag", "c4_", "claymore", "grenade", "mp_body", "char_", "ghillie", "default",
                  "defaultactor", "defaultvehicle"}))
    return false;
  // Further words that rule out vehicles only. "_low" must end the name: "vehicle_truck_low" is
  // refused, but the same letters in the middle are not.
  if (n.starts_with("vehicle_")) {
    if (has_any(n, {"_light_", "dest", "dstry", "dsty", "thermal", "_glow", "drawing", "_test", "tankcrush", "damaged",
                    "_window", "_hub", "_axle", "animated"}) ||
        n.ends_with("_low") || n.ends_with("_dam"))
      return false;
  }
  return true;
}

bool catalogue_model_wanted(const std::set<std::string>& loaded, std::string_view name, glm::vec3 min, glm::vec3 max,
                            std::uint32_t count, int kind) {
  if (loaded.contains(std::string(name)) || !editor_placeable_model(name)) return false;
  const glm::vec3 e = max - min;
  const float largest = std::max(e.x, std::max(e.y, e.z));
  // Both size limits are exclusive, so exactly 40 is refused. A count of 3 fails for kind 1 and
  // passes for kind 2.
  return largest > 0.05f && largest < 40.0f && (count < 2 || kind == 2);
}

std::optional<std::string> palette_fx_name(const drelk::ZoneAsset& asset) {
  if (asset.type != static_cast<std::uint32_t>(drelk::AssetType::Fx)) return std::nullopt;
  const std::string& name = drelk::asset_name(asset);
  const std::string n = base::to_ascii_lower(name);
  // Short words also hit inside longer ones: "flash" contains "ash" and gets through here, which
  // is why the second list must follow.
  if (!has_any(n, {"fire", "smoke", "steam", "spark", "drip", "leak", "dust", "ember", "ash", "insect", "bird", "light",
                   "glow", "water", "rain", "flies", "trash", "paper", "leaves"}))
    return std::nullopt;
  // Overrules the first list: "fire/muzzle_fire" has "fire" but is dropped for "muzzle".
  if (has_any(n, {"impact", "muzzle", "flash", "explo", "shell", "tracer", "blood", "grenade", "rocket", "fog", "mist",
                  "haze"}))
    return std::nullopt;
  // The label keeps the asset's own spelling; the lowered copy serves the matching only.
  return "@fx:" + name;
}

void map_editor_palette_labels(std::span<const std::string> actors, std::vector<std::string>& out) {
  for (const auto& a : actors) out.push_back("@actor:" + a);
}

std::vector<std::string> spawn_palette_names() { return {"@spawn:tdm", "@spawn:allies", "@spawn:axis", "@spawn:dm"}; }

void content_model_names(const Content& content, std::set<std::string>& out) {
  for (std::size_t zi = 0; zi < content.zone_count(); ++zi)
    for (const auto& a : content.zone(zi).assets)
      if (const auto* m = lod_model(a)) out.insert(m->name);
}

void content_model_list_collect(std::span<const std::string> names, std::set<std::string>& out) {
  out.insert(names.begin(), names.end());
}

std::vector<std::string> palette_model_names(const Content& content) {
  std::vector<std::string> out;
  for (std::size_t zi = 0; zi < content.zone_count(); ++zi)
    for (const auto& a : content.zone(zi).assets)
      if (const auto* m = lod_model(a); m && editor_placeable_model(m->name)) out.push_back(m->name);
  return out;
}

std::optional<std::vector<models::ModelPart>> resolve_editor_model(Content& content, std::string_view name,
                                                                   models::ModelAssets assets) {
  const auto ref = find_model(content, name);
  if (!ref) return std::nullopt;
  // The lookup by name does not check for levels of detail, so that happens here. m points into
  // the record's zone list and is read all through the loop, so that list must stay alive until
  // the loop ends.
  const auto* m = lod_model(content.zone(ref->first).assets[ref->second]);
  if (m == nullptr) return std::nullopt;
  std::vector<models::ModelPart> parts;
  const std::uint16_t first = m->lods[0].first_surf;
  // The sum may wrap at 16 bits, and the loop tests for inequality so that it still ends: first
  // 65534 with count 4 gives end 2 and visits 65534, 65535, 0 and 1.
  const std::uint16_t end = static_cast<std::uint16_t>(first + m->lods[0].surf_count);
  for (std::uint16_t i = first; i != end; ++i) {
    // Surfaces the model does not have, or that have no material, are skipped one by one and the
    // rest still draw. The empty test must precede the dereference of the link's index.
    if (i >= m->surfaces.size() || i >= m->materials.size() || m->materials[i].empty()) continue;
    const std::size_t mat = *m->materials[i].index;
    // The material index counts within the zone that defines the model, which need not be the zone
    // where the name was found.
    if (mat >= content.zone(ref->first).assets.size()) continue;
    auto conv =
        convert_zone_material(content, ref->first, mat, assets.materials, assets.images, assets.records.materials);
    // Checked before the mesh is asked for, so a surface that cannot be drawn costs no mesh
    // building.
    if (!conv.material) continue;
    auto mesh = models::build_model_meshes(content, ref->first, ref->second, i, assets.meshes, assets.records.boxes);
    if (!mesh) continue;
    parts.push_back({*mesh, *conv.material, conv.is_sky});
  }
  if (parts.empty()) return std::nullopt;
  return parts;
}

// Bounds, boxes and flags are read from the model asset on each call. Of the two low contents bits
// only the value 2 makes a model non-solid; 0, 1 and 3 leave it solid unless the kind is 5.
std::optional<EditorModel> editor_model_preview(Content& content, std::string_view name, int kind,
                                                models::ModelAssets assets) {
  auto parts = resolve_editor_model(content, name, assets);
  if (!parts) return std::nullopt;
  // Used below without a check: resolve_editor_model has just found the same name in the same
  // record.
  const auto ref = find_model(content, name);
  const auto* m = drelk::asset_if<drelk::XModelAsset>(&content.zone(ref->first).assets[ref->second].value);
  if (m == nullptr) return std::nullopt;
  EditorModel out;
  out.parts = std::move(*parts);
  out.bounds = engine_box(m->mins, m->maxs);
  for (const auto& cs : m->coll_surfs) {
    // A box must have extent on all three axes; flat or inverted ones are left out.
    if (!(cs.mins[0] < cs.maxs[0] && cs.mins[1] < cs.maxs[1] && cs.mins[2] < cs.maxs[2])) continue;
    const auto [lo, hi] = engine_box(cs.mins, cs.maxs);
    out.boxes.push_back({(lo + hi) * 0.5f, (hi - lo) * 0.5f});
  }
  const glm::vec3 size = out.bounds.second - out.bounds.first;
  // Stands in only when no collision box was kept. Kind 5 gets no such box but keeps collision
  // boxes of its own.
  if (out.boxes.empty() && kind != 5 && size.x > 0 && size.y > 0 && size.z > 0)
    out.boxes.push_back({(out.bounds.first + out.bounds.second) * 0.5f, size * 0.5f});
  // The model record's contents word holds the flags whose two low bits mark non-solid models.
  out.solid = kind != 5 && (m->contents & 3) != 2;
  // Five bits from bit 20 up: 7 << 20 yields 7. The first collision surface speaks for the whole
  // model, even if its box was left out above; without any the value stays 0.
  if (!m->coll_surfs.empty()) out.surface = static_cast<std::uint8_t>((m->coll_surfs[0].surface_flags >> 20) & 0x1F);
  return out;
}

// Names that do not resolve are passed over, so the figure may have no parts at all. Boxes stay
// empty and solid stays false.
EditorModel editor_actor_model(Content& content, std::span<const std::string> names, models::ModelAssets assets) {
  EditorModel out;
  for (const auto& n : names)
    if (auto parts = resolve_editor_model(content, n, assets))
      out.parts.insert(out.parts.end(), parts->begin(), parts->end());
  // A fixed box 0.7 m wide and deep and 1.8 m high, standing on y = 0, whatever the parts measure.
  out.bounds = {glm::vec3(-0.35f, 0.0f, -0.35f), glm::vec3(0.35f, 1.8f, 0.35f)};
  return out;
}

}  // namespace content
