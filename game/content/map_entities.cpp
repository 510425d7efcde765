/*
 * Turns the text keys of map entities into typed records, with positions and angles converted to
 * engine space on the way. A reader returns nothing when a key it depends on is missing or
 * malformed, so callers can run it over mixed entities and keep what comes back. The headquarters
 * reader builds on the others: it joins the entity's own model with the models it targets, then
 * picks a zone box around its point.
 */
#include "game/content/map_entities.hpp"

#include <limits>

#include "drelk/entity/entity.hpp"
#include "game/models/units.hpp"

namespace content {
namespace {

// A name's index here is cast straight to SpawnKind, so the order must match the enum:
// "mp_dm_spawn" at index 3 is Dm.
constexpr std::array<std::string_view, 13> kSpawnClasses = {
    "mp_tdm_spawn",          "mp_tdm_spawn_allies_start", "mp_tdm_spawn_axis_start",   "mp_dm_spawn",
    "mp_dom_spawn",          "mp_dom_spawn_allies_start", "mp_dom_spawn_axis_start",   "mp_sd_spawn_attacker",
    "mp_sd_spawn_defender",  "mp_sab_spawn_allies",       "mp_sab_spawn_axis",         "mp_sab_spawn_allies_start",
    "mp_sab_spawn_axis_start"};

glm::quat rotation_of(const drelk::MapEntity& e) {
  const auto a = drelk::ent_angles(e);
  return models::angles_to_quat(a[0], a[1], a[2]);
}

}  // namespace

std::optional<SpawnKind> spawn_kind_of(std::string_view classname) {
  for (std::size_t i = 0; i < kSpawnClasses.size(); ++i)
    if (kSpawnClasses[i] == classname) return static_cast<SpawnKind>(i);
  return std::nullopt;
}

std::optional<SpawnPoint> spawn_point_from_entity(const drelk::MapEntity& e) {
  const auto kind = spawn_kind_of(drelk::ent_classname(e));
  if (!kind) return std::nullopt;
  const auto origin = drelk::ent_origin(e);
  if (!origin) return std::nullopt;
  return SpawnPoint{models::game_pos_to_engine(*origin), models::yaw_facing_radians(drelk::ent_angles(e)[1]), *kind};
}

std::optional<ScriptBrush> script_brush_from_entity(const drelk::MapEntity& e) {
  const auto model = drelk::ent_get(e, "model");
  if (!model || model->size() < 2 || model->front() != '*') return std::nullopt;
  std::string_view digits = std::string_view(*model).substr(1);
  // The size check above left at least one character, so front() is valid; "*+" becomes empty here
  // and is refused next.
  if (digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  std::uint64_t index = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    const std::uint64_t d = static_cast<std::uint64_t>(c - '0');
    // Tests for overflow before multiplying. After 1844674407370955161, a digit 5 passes, since
    // (max - 5) / 10 is that same number, while a digit 6 gives a limit one lower and is refused.
    if (index > (std::numeric_limits<std::uint64_t>::max() - d) / 10) return std::nullopt;
    index = index * 10 + d;
  }
  const auto origin = drelk::ent_origin(e);
  // A brush without an origin is placed at zero, where the other readers here would return
  // nothing.
  return ScriptBrush{index, origin ? models::game_pos_to_engine(*origin) : glm::vec3(0), rotation_of(e)};
}

std::optional<ModelPlacement> entity_model_placement(const drelk::MapEntity& e) {
  const auto origin = drelk::ent_origin(e);
  const auto model = drelk::ent_get(e, "model");
  if (!origin || !model) return std::nullopt;
  return ModelPlacement{*model, rotation_of(e), models::game_pos_to_engine(*origin), glm::vec3(1)};
}

// Appends to `out` in entity order without clearing it; a matching entity that lacks an origin or
// a model is skipped.
void targeted_script_models(std::span<const drelk::MapEntity> entities, std::string_view target,
                            std::vector<ModelPlacement>& out) {
  for (const auto& e : entities) {
    const auto name = drelk::ent_get(e, "targetname");
    if (!name || *name != target || drelk::ent_classname(e) != "script_model") continue;
    if (auto p = entity_model_placement(e)) out.push_back(std::move(*p));
  }
}

std::optional<HqObjective> hq_objective_from_entity(const drelk::MapEntity& e,
                                                    std::span<const drelk::MapEntity> entities,
                                                    std::span<const std::pair<glm::vec3, glm::vec3>> zones) {
  const auto origin = drelk::ent_origin(e);
  if (!origin) return std::nullopt;
  HqObjective hq;
  hq.point = models::game_pos_to_engine(*origin);
  // The entity's own model goes in before the targeted ones, so when it has one it is models[0].
  if (auto own = entity_model_placement(e)) hq.models.push_back(std::move(*own));
  if (auto target = drelk::ent_get(e, "target")) targeted_script_models(entities, *target, hq.models);
  const glm::vec3 p = hq.point;
  bool found = false;
  for (const auto& [lo, hi] : zones) {
    // Zones are widened by 0.2032 for the test, but the stored zone keeps its real corners. The
    // first match in list order wins, even if a later box fits more closely.
    const glm::vec3 a = lo - 0.2032f, b = hi + 0.2032f;
    if (p.x >= a.x && p.y >= a.y && p.z >= a.z && p.x <= b.x && p.y <= b.y && p.z <= b.z) {
      hq.zone = {lo, hi};
      found = true;
      break;
    }
  }
  // Without a matching zone the objective gets a cube around its point, 2.032 to either side on
  // each axis.
  if (!found) hq.zone = {p - 2.032f, p + 2.032f};
  return hq;
}

}  // namespace content
