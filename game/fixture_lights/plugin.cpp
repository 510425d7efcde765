/*
 * Lights the map's lamp models that are named as switched on. spawn_fixture_lamps builds the set
 * when the content arrives, choosing models with lamp_kind and placing lights with
 * lamp_light_position; tune_fixture_lamps then holds the spawned lights at the current tuning
 * values. The FixtureLight marker links the two: it stops a second set and limits the tuning to
 * these lamps. Both run only in game, and leaving that state despawns the lamps.
 */
#include "game/fixture_lights/fixture_lights.hpp"

#include <cmath>

#include "base/ascii.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/log.hpp"
#include "engine/core/state.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/content/content.hpp"
#include "game/content/zone_routines.hpp"
#include "game/fixture_lights/tunables.hpp"
#include "game/models/units.hpp"
#include "game/state/game_state.hpp"
#include "game/state/phase.hpp"
#include "game/tune/store.hpp"
#include "game/world/brush_models.hpp"
#include "game/world/layout_removal.hpp"
#include "game/world/world.hpp"

namespace fixture_lights {
namespace {

glm::quat instance_rotation(const drelk::StaticModelInstance& inst) {
  std::array<float, 9> axis{};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) axis[r * 3 + c] = inst.axis[r][c];
  return models::game_axis_to_quat(axis);
}

void spawn_fixture_lamps(eng::World& world) {
  if (!world.has_resource<content::Content>()) return;
  if (!world.resource_added<content::Content>() && !world.resource_changed<content::Content>()) return;
  // Content that changes again during a match must not give the lamps a second light, so one
  // living FixtureLight is enough to stop here.
  if (!world.query<>(eng::With<FixtureLight>{}).empty()) return;
  const float L = tune::get(tunable::kLampsLight);
  // The negated test stops NaN as well as zero and negative values.
  if (!(L > 0)) return;
  const float R = tune::get(tunable::kLampsRange);
  const auto& content = world.resource<const content::Content>();
  if (content.zone_count() == 0) return;
  const auto* removals = world.try_resource<world::LayoutRemovals>();
  const auto* gfx = world::first_asset<drelk::GfxWorldAsset>(content.zone(0));
  if (gfx == nullptr || gfx->static_models.empty()) return;
  auto cmds = world.commands();
  std::size_t count = 0;
  for (const auto& inst : gfx->static_models) {
    if (!inst.model.index) continue;
    const auto [z, a] = content::resolve_model_ref(*content.zones, 0, *inst.model.index);
    // The reference can lead to another zone than the first, so both indices are checked before
    // the asset is touched.
    if (z >= content.zone_count() || a >= content.zone(z).assets.size()) continue;
    const auto* model = drelk::asset_if<drelk::XModelAsset>(&content.zone(z).assets[a].value);
    if (model == nullptr) continue;
    const auto kind = lamp_kind(model->name);
    if (!kind) continue;
    if (removals && world::layout_removes_model(*removals, model->name, inst.origin)) continue;
    eng::Transform tf = eng::Transform::from_translation(lamp_light_position(*model, inst));
    auto ec = cmds.spawn(eng::Name{"lamp light"}, FixtureLight{}, eng::DespawnOnExit{GameState::InGame});
    if (*kind == LampKind::Fluorescent) {
      eng::PointLight light;
      light.color = {0.85f, 0.95f, 1.0f};
      light.intensity = L;
      light.range = R;
      ec.insert(light, tf);
    } else {
      const glm::vec3 d = instance_rotation(inst) * glm::vec3(0, -1, 0);
      // The up hint must not lie along the view direction. A lamp pointing straight down has d.z =
      // 0 and takes the z axis; within about 26 degrees of that axis (d.z past 0.9) x is used
      // instead.
      const glm::vec3 up = std::abs(d.z) > 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 0, 1);
      tf.rotation = world::look_to_rotation(d, up);
      eng::SpotLight light;
      light.color = {1.0f, 0.78f, 0.52f};
      light.intensity = L;
      light.range = R;
      light.outer_angle = 1.25f;
      light.inner_angle = 0.6f;
      ec.insert(light, tf);
    }
    ++count;
  }
  if (count > 0) eng::log::info_to("tarnwick::fixture_lights", "lamp lights: {} switched-on lamps lit live ({} lm, {} m)", count, L, R);
}

void tune_fixture_lamps(eng::World& world) {
  const float L = tune::get(tunable::kLampsLight);
  const float R = tune::get(tunable::kLampsRange);
  std::vector<eng::Entity> points, spots;
  // Collects first and writes once the queries are done; lamps already at both values are left
  // alone.
  for (auto [e, l] : world.query<eng::PointLight>(eng::With<FixtureLight>{}))
    if (!(l.intensity == L) || !(l.range == R)) points.push_back(e);
  for (auto [e, l] : world.query<eng::SpotLight>(eng::With<FixtureLight>{}))
    if (!(l.intensity == L) || !(l.range == R)) spots.push_back(e);
  for (eng::Entity e : points) {
    auto* l = world.get_mut<eng::PointLight>(e);
    l->intensity = L;
    l->range = R;
  }
  for (eng::Entity e : spots) {
    auto* l = world.get_mut<eng::SpotLight>(e);
    l->intensity = L;
    l->range = R;
  }
}

}  // namespace

// Looks for plain substrings in the lowercased name: "Fluo_Tube_On" gives Fluorescent,
// "desk_lamp_on" gives Other and "desk_lamp_off" gives nothing, as it lacks "_on".
std::optional<LampKind> lamp_kind(std::string_view name) {
  const std::string n = base::to_ascii_lower(name);
  auto has = [&](std::string_view s) { return n.find(s) != std::string::npos; };
  if (!has("_on")) return std::nullopt;
  if (!(has("light") || has("lamp") || has("bulb") || has("fluo") || has("lantern"))) return std::nullopt;
  // Both words contain "light" and would otherwise pass the test above.
  if (has("lightning") || has("lighthouse")) return std::nullopt;
  return has("fluo") ? LampKind::Fluorescent : LampKind::Other;
}

glm::vec3 lamp_light_position(const drelk::XModelAsset& model, const drelk::StaticModelInstance& inst) {
  // The middle of the bounds in x and y, 6 units below their lowest point. With mins[2] = -10 the
  // height is -16 units, about 0.41 m under the model's origin at scale 1; the scale stretches the
  // 6-unit gap too.
  const float x = (model.mins[0] + model.maxs[0]) / 2, y = (model.mins[1] + model.maxs[1]) / 2, z = model.mins[2] - 6;
  const glm::vec3 local = models::game_dir_to_engine(x, y, z) * 0.0254f * inst.scale;
  return instance_rotation(inst) * local + models::game_pos_to_engine(inst.origin);
}

void FixtureLightsPlugin::build(eng::App& app) {
  app.add_systems(eng::Update, {spawn_fixture_lamps, tune_fixture_lamps})
      .chain()
      .in_set(FixtureLightsSet::Lamps)
      .run_if(eng::in_state(GameState::InGame))
      .in_set(state::Step::Lights)
      .reads<content::Content, eng::PointLight, eng::State<state::GameState>, world::LayoutRemovals>()
      .writes<eng::SpotLight>()
          .inserts<eng::DespawnOnExit<state::GameState>, eng::GlobalTransform, eng::Name, eng::Transform, fixture_lights::FixtureLight>();
}

}  // namespace fixture_lights
