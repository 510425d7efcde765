#include "game/harness/ab/ab_runs.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/env.hpp"
#include "engine/core/diagnostics.hpp"
#include "engine/core/log.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/render/post/components.hpp"
#include "game/fire/fire.hpp"
#include "game/fire/order_set.hpp"
#include "game/harness/autoshot.hpp"
#include "game/motes/motes.hpp"
#include "game/probe_parallax/order_set.hpp"
#include "game/probe_parallax/probe_parallax.hpp"
#include "game/ssr/order_set.hpp"
#include "game/state/game_state.hpp"
#include "game/state/phase.hpp"
#include "game/ui/order_set.hpp"
#include "game/vision/film.hpp"
#include "game/world/world_material.hpp"
#include "game/world/world_params.hpp"

namespace harness::ab {
namespace {

bool switch_is_one(const char* name) {
  const auto v = base::env_text(name);
  return v && *v == "1";
}

}  // namespace

double tour_time(const eng::World& world) {
  return world.resource<const eng::Time>().elapsed_secs_f64() - harness::shot_late();
}

std::uint32_t ab_step(double e, double start, double period) {
  const double k = std::floor((e - start) / period);
  return k > 0.0 ? static_cast<std::uint32_t>(std::min(k, 4294967295.0)) : 0u;
}

bool ab_shown(double e) { return ab_step(e, 5.0, 1.5) % 2 == 1; }

// The comparisons' systems: each forces its feature's look off and on with
// the tour's views.
void fire_ab(eng::World& world) {
  world.set_resource_if_changed(fire::FiresForcedOff{!ab_shown(tour_time(world))});
}

void motes_ab(eng::World& world) {
  world.set_resource_if_changed(motes::MotesForcedOff{!ab_shown(tour_time(world))});
}

void film_ab(eng::World& world) {
  world.set_resource_if_changed(::vision::LensEffectsForcedOff{!ab_shown(tour_time(world))});
}

// The world's primary lamp lights off and on with the tour's views (each
// 1.5 s of a viewpoint tour, else each second from 5.5 s), odd views lit;
// the frame time of each view is logged as it ends.
void world_lights_ab(eng::World& world) {
  struct State {
    std::uint8_t state = 2;
  };
  State& st = world.local<State>();
  const double e = tour_time(world);
  const std::uint32_t view = base::env_present("TARNWICK_SHOT_VIEWS") ? ab_step(e, 5.0, 1.5)
                                                                      : ab_step(e, 5.5, 1.0);
  if (st.state != 2 && ((st.state ^ view) & 1u) == 0) return;
  if (st.state != 2) {
    double avg = 0;
    if (const auto* diag = world.try_resource<const eng::FrameTimeDiagnostics>())
      avg = diag->frame_time_ms.average().value_or(0.0);
    eng::log::info_to("tarnwick::world", "worldlights: view {} {} frame {:.2f} ms", view == 0 ? 0 : view - 1,
                      (st.state & 1) ? "on" : "off", avg);
  }
  st.state = static_cast<std::uint8_t>(view & 1u);
  // Exposure follows the scene while the lamps are off and stays frozen while they are on.
  const float speed = (view & 1u) ? 0.0f : 30.0f;
  std::vector<eng::Entity> cams;
  for (auto [e, ae] : world.query<eng::AutoExposure>())
    if (ae.speed_brighten != speed || ae.speed_darken != speed) cams.push_back(e);
  for (eng::Entity e : cams) {
    auto* ae = world.get_mut<eng::AutoExposure>(e);
    ae->speed_brighten = speed;
    ae->speed_darken = speed;
  }
  if (auto* mats = world.try_resource_mut<eng::Assets<world::WorldMaterial>>()) {
    std::vector<eng::AssetId> ids;
    mats->for_each([&](eng::AssetId id, const world::WorldMaterial& m) {
      const world::WorldParams p = world::world_params_of(m);
      if (p.plight_pos.w != 0.0f || p.plight_spot.w != 0.0f) ids.push_back(id);
    });
    for (eng::AssetId id : ids) {
      world::WorldMaterial* m = mats->get_mut(id);
      world::WorldParams p = world::world_params_of(*m);
      p.plight_color.w = (view & 1u) ? 1.0f : 0.0f;
      world::set_world_params(*m, p);
    }
  }
}

// The fitted probe boxes used in even steps of 1.5 s from 5 s and not in odd ones.
void probe_box_ab(eng::World& world) {
  std::optional<bool>& state = world.local<std::optional<bool>>();
  const std::uint32_t shot = ab_step(tour_time(world), 5.0, 1.5);
  const bool on = shot % 2 == 0;
  if (state && *state == on) return;
  auto* materials = world.try_resource_mut<eng::Assets<world::WorldMaterial>>();
  std::size_t changed = 0;
  if (materials) {
    std::vector<eng::AssetId> ids;
    materials->for_each([&](eng::AssetId id, const world::WorldMaterial& m) {
      const world::WorldParams p = world::world_params_of(m);
      if (p.probe_center.w > 0.5f && p.probe_box_max.x > p.probe_box_min.x) ids.push_back(id);
    });
    for (eng::AssetId id : ids) {
      world::WorldMaterial& m = *materials->get_mut(id);
      world::WorldParams p = world::world_params_of(m);
      p.probe_box_min.w = on ? 1.0f : 0.0f;
      world::set_world_params(m, p);
      ++changed;
    }
  }
  if (changed > 0) eng::log::info_to("tarnwick::probe_parallax", "probe boxes {} for shot {}", on ? "on" : "off", shot);
  state = on;
}

void AbRunsPlugin::build(eng::App& app) {
  // The forced-off states are set ahead of the frame's Update, where the
  // features read them, from the same app time.
  if (switch_is_one("TARNWICK_FIRE_AB")) {
    app.init_resource<fire::FiresForcedOff>();
    app.add_systems(eng::PreUpdate, fire_ab)
        .in_set(state::Step::Players)
        .reads<eng::Time>()
        .writes<fire::FiresForcedOff>();
  }
  if (switch_is_one("TARNWICK_MOTES_AB")) {
    app.init_resource<motes::MotesForcedOff>();
    app.add_systems(eng::PreUpdate, motes_ab)
        .in_set(state::Step::Players)
        .reads<eng::Time>()
        .writes<motes::MotesForcedOff>();
  }
  if (switch_is_one("TARNWICK_FILMFX_AB")) {
    app.init_resource<::vision::LensEffectsForcedOff>();
    app.add_systems(eng::PreUpdate, film_ab)
        .in_set(state::Step::Players)
        .reads<eng::Time>()
        .writes<::vision::LensEffectsForcedOff>();
  }
  const auto lights = base::env_text("TARNWICK_WORLDLIGHTS");
  if (lights && *lights == "1" && !base::env_present("TARNWICK_FIRE_AB") && base::env_present("TARNWICK_SHOT")) {
    // Last of the frame's Update, with the drawing.
    app.add_systems(eng::Update, world_lights_ab)
        .in_set(state::Step::Draw)
        // After the other writers of the world's materials: the wet map's
        // and the look editor's.
        .reads<eng::Time, eng::FrameTimeDiagnostics>()
        .writes<eng::AutoExposure, eng::Assets<world::WorldMaterial>>();
  }
  if (base::env_present("TARNWICK_PROBEBOX_AB")) {
    app.add_systems(eng::Update, probe_box_ab)
        .after(probe_parallax::ProbeParallaxOrder::FitProbeBoxes)
        // Right after the boxes are fitted, before the frame's other users
        // of the world's materials (the reflections, the night look and the
        // water after it, the wet map).
        .before(ssr::SsrOrder::TagSsrCameras)
        .run_if(eng::in_state(state::GameState::InGame))
        .in_set(state::Step::Sky)
        .reads<eng::State<state::GameState>, eng::Time>()
        .writes<eng::Assets<world::WorldMaterial>>();
  }
}

}  // namespace harness::ab
