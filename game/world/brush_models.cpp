/*
 * Turns map entities and the clip map's dynamic entities into brush-model numbers and placements.
 * An entity names its brush model by a string such as "*12", which is parsed once here and shared
 * by the selection functions. One path picks the models that keep an entity of their own, by
 * campaign or hub rules; the other lists placements in engine axes. The functions hold no state
 * and read only what they are passed, apart from one environment switch.
 */
#include "game/world/brush_models.hpp"

#include <charconv>
#include <cmath>
#include <string>
#include <unordered_map>

#include <glm/gtc/quaternion.hpp>

#include "base/env.hpp"
#include "game/models/units.hpp"

namespace world {

bool brush_model_is_kept(const drelk::MapEntity& e) {
  if (e.contains("script_gameobjectname")) return false;
  // An exploder with another targetname, or with none, is still kept.
  if (!e.contains("script_exploder") && !e.contains("script_prefab_exploder")) return true;
  const auto name = drelk::ent_get(e, "targetname");
  return !(name && (*name == "exploder" || *name == "exploderchunk"));
}

// "*0" parses to 0 here, so callers that must leave out the world model test for 0 themselves.
std::optional<std::uint64_t> brush_model_number(std::string_view model) {
  if (model.size() < 2 || model[0] != '*') return std::nullopt;
  std::string_view digits = model.substr(1);
  if (digits[0] == '+') digits.remove_prefix(1);
  // Rejects "*+", which is empty after the plus, and "*++5", which still starts with one.
  if (digits.empty() || digits[0] < '0' || digits[0] > '9') return std::nullopt;
  std::uint64_t n = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  // Both tests are needed: the error code catches overflow, and the end pointer catches trailing
  // text as in "*12a".
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return n;
}

void collect_script_brush_models(std::span<const drelk::MapEntity> entities, BrushModelSet& set) {
  for (const auto& e : entities) {
    if (drelk::ent_classname(e) != "script_brushmodel" || !brush_model_is_kept(e)) continue;
    const auto model = drelk::ent_get(e, "model");
    if (!model) continue;
    if (auto n = brush_model_number(*model); n && *n != 0) set.insert(*n);
  }
}

std::vector<drelk::MapEntity> map_entities(const drelk::Zone& zone) {
  const auto* ents = first_asset<drelk::MapEntsAsset>(zone);
  if (ents == nullptr) return {};
  return drelk::parse_entity_string(ents->entity_string);
}

BrushModelSet scripted_brush_models(std::span<const drelk::MapEntity> entities) {
  // A targetname names the last entity that carries it.
  std::unordered_map<std::string_view, const drelk::MapEntity*> by_name;
  // The keys are views into the entities' own strings, so the map is valid only while the entities
  // stay unchanged.
  for (const drelk::MapEntity& e : entities)
    if (auto it = e.find("targetname"); it != e.end()) by_name[it->second] = &e;
  auto value = [](const drelk::MapEntity& e, const char* key) -> const std::string* {
    auto it = e.find(key);
    return it == e.end() ? nullptr : &it->second;
  };
  auto number = [&](const drelk::MapEntity& e) -> std::optional<std::uint64_t> {
    const std::string* m = value(e, "model");
    return m ? brush_model_number(*m) : std::nullopt;
  };
  auto follow = [&](const drelk::MapEntity& e) -> const drelk::MapEntity* {
    const std::string* t = value(e, "target");
    if (!t) return nullptr;
    auto it = by_name.find(*t);
    return it == by_name.end() ? nullptr : it->second;
  };
  BrushModelSet out;
  for (const drelk::MapEntity& e : entities) {
    if (drelk::ent_classname(e) != "script_brushmodel") continue;
    const auto n = number(e);
    if (!n) continue;
    // A name match does not end the pass, because the same entity may also carry a
    // script_noteworthy whose chain must be followed.
    if (const std::string* name = value(e, "targetname");
        name && (*name == "ship_hanger_door" || *name == "ship_hanger_clip" || *name == "rifle_range_door"))
      out.insert(*n);
    const std::string* note = value(e, "script_noteworthy");
    if (!note || (*note != "deck_target" && *note != "rifle_target_dummy" && *note != "cargoship_target")) continue;
    // The target itself goes in before its chain is walked, so a broken chain loses only the far
    // model.
    out.insert(*n);
    const drelk::MapEntity* first = follow(e);
    const drelk::MapEntity* second = first ? follow(*first) : nullptr;
    if (const auto m = second ? number(*second) : std::nullopt) out.insert(*m);
  }
  return out;
}

BrushModelSet static_brush_models(std::span<const drelk::Zone> zones, BrushModelOwners owners) {
  BrushModelSet set;
  // The hub wins when both owners are set, and only the first zone is searched.
  if ((!owners.campaign && !owners.hub) || base::env_present("TARNWICK_STATIC_BRUSHES") || zones.empty()) return set;
  const auto entities = map_entities(zones[0]);
  if (owners.hub) return scripted_brush_models(entities);
  collect_script_brush_models(entities, set);
  return set;
}

glm::quat dyn_entity_rotation(const std::array<float, 4>& quat) {
  // The pose's quaternion (x, y, z, w) as the three columns of its matrix.
  glm::quat q(quat[3], quat[0], quat[1], quat[2]);
  // Dividing by the length makes (0, 0, 0, 2) the identity; a zero or non-finite length would
  // otherwise spread NaN into the matrix.
  const float len = glm::length(q);
  q = len > 0 && std::isfinite(len) ? q / len : glm::quat(1, 0, 0, 0);  // a zero pose turns nothing
  const glm::mat3 m = glm::mat3_cast(q);
  // glm indexes columns first, so each group of three is one rotated axis.
  const std::array<float, 9> axis = {m[0][0], m[0][1], m[0][2], m[1][0], m[1][1], m[1][2], m[2][0], m[2][1], m[2][2]};
  return models::game_axis_to_quat(axis);
}

std::vector<BrushPlacement> dyn_entity_brush_placements(const drelk::ClipMapAsset& clip) {
  std::vector<BrushPlacement> out;
  for (const auto& d : clip.dyn_entities) {
    // Entities with a model name of their own are not brushes, and 0 means no brush model.
    if (!d.model.empty() || d.brush_model == 0) continue;
    BrushPlacement p;
    p.brush_model = d.brush_model;
    p.position = models::game_pos_to_engine(d.origin);
    p.rotation = dyn_entity_rotation(d.quat);
    out.push_back(p);
  }
  return out;
}

std::vector<BrushPlacement> brush_model_placements_from_map(const drelk::ClipMapAsset& clip,
                                                            std::span<const drelk::MapEntity> entities) {
  std::vector<BrushPlacement> out;
  for (const auto& e : entities) {
    if (drelk::ent_classname(e) != "script_brushmodel" || !brush_model_is_kept(e)) continue;
    if (auto p = content::script_brush_from_entity(e)) out.push_back(*p);
  }
  // Nothing is deduplicated: a model named by both sources appears twice, the map entity's
  // placement first.
  for (const auto& p : dyn_entity_brush_placements(clip)) out.push_back(p);
  return out;
}

}  // namespace world
