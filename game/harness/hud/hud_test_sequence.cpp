/*
 * Plays a timed script of aiming, firing, damage and score changes on a lone local player, and
 * logs that player's shots and confirmed hits. Progress is kept between frames in world.local, and
 * a frame runs at most one stage, once the clock has reached that stage's time. A stage that lacks
 * what it needs returns without advancing and is tried again next frame. Both systems run after
 * the input is read, and messages go out only where their queue exists.
 */
#include "game/harness/hud/hud_test_sequence.hpp"

#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include <spdlog/spdlog.h>

#include "base/env.hpp"
#include "engine/core/schedule.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "game/combat/combat.hpp"
#include "game/harness/class_menu_answer.hpp"
#include "game/movement/mover.hpp"
#include "game/harness/netplay/netlook_runs.hpp"
#include "game/player/local_player.hpp"
#include "game/player/input_set.hpp"
#include "game/splitscreen/local_player_count.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/ui/figure_aim.hpp"
#include "game/match/match.hpp"
#include "game/weapons/shot.hpp"
#include "game/state/game_state.hpp"
#include "game/state/phase.hpp"
#include "game/weapons/state.hpp"
#include "game/weapons/weapons.hpp"

namespace harness::hud {
namespace {

// stage is the next stage to run, 0 to 4, and 5 means the script is over. second is set in stage 2
// and read in stage 3.
struct TestState {
  std::uint8_t stage = 0;
  eng::Entity second;
};

template <class M>
bool has_queue(const eng::World& world) {
  return world.has_resource<eng::Messages<M>>();
}

}  // namespace

float hud_test_stage_time(std::uint8_t stage) {
  // Fire is held from 5.0 to 5.3 s and again from 6.1 to 6.4 s.
  static constexpr std::array<float, 5> kTimes = {5.0f, 5.3f, 5.6f, 6.1f, 6.4f};
  // Infinity past the table means such a stage never comes due.
  return stage < kTimes.size() ? kTimes[stage] : INFINITY;
}

void hud_test_sequence(eng::World& world) {
  TestState& st = world.local<TestState>();
  if (st.stage > 4 || splitscreen::local_player_count(world) != 1) return;
  const float t = world.resource<eng::Time>().elapsed_secs();
  std::optional<eng::Entity> local;
  for (auto [e] : world.query<>(eng::With<movement::LocalPlayer>{}, eng::With<combat::Pawn>{})) {
    local = e;
    break;
  }
  if (!local) return;
  const auto* local_tf = world.get<eng::Transform>(*local);
  if (!local_tf) return;
  // A copy, so aiming and placing use the position from the start of this run.
  const glm::vec3 here = local_tf->translation;
  auto set_fire = [&](bool fire) {
    if (auto* in = world.get_mut<weapons::WeaponInput>(*local)) in->fire = fire;
  };
  // From the player's eyes to the target's chest, as a menu figure aims.
  auto aim_at = [&](glm::vec3 target) {
    const auto [yaw, pitch] = ui::figure_aim_angles(here, target);
    if (auto* v = world.get_mut<movement::ViewAngles>(*local)) {
      v->yaw = yaw;
      v->pitch = pitch;
    }
  };
  // At 5.1 s the stage is 1 and due at 5.3 s, so fire is pressed again every frame and doesn't
  // depend on what the input read left there.
  if (t < hud_test_stage_time(st.stage)) {
    if (st.stage == 1 || st.stage == 4) set_fire(true);  // held until the release
    return;
  }
  std::vector<std::pair<eng::Entity, glm::vec3>> pawns;
  std::optional<glm::vec3> team0;
  for (auto [e, pawn, tf] : world.query<const combat::Pawn, const eng::Transform>()) {
    pawns.emplace_back(e, tf.translation);
    if (!team0 && pawn.team == combat::Team::Allies) team0 = tf.translation;
  }
  switch (st.stage) {
    case 0:
      // The times are absolute: if the first Allies pawn appears at 7 s, the later stages are
      // already due and follow one per frame.
      if (!team0) return;
      aim_at(*team0);
      set_fire(true);
      st.stage = 1;
      return;
    case 1:
      set_fire(false);
      st.stage = 2;
      return;
    case 2: {
      if (pawns.size() < 2) return;
      const auto [a, a_at] = pawns[0];
      const eng::Entity b = pawns[1].first;
      if (auto* m = world.try_resource_mut<match::MatchState>()) m->axis_score += 3;
      if (has_queue<combat::Damage>(world)) {
        world.send(combat::Damage{*local, "ak47_mp", a, 65, combat::HitLocation::Torso});
        world.send(combat::Damage{b, "ak47_mp", *local, 500, combat::HitLocation::Head});
      }
      if (has_queue<weapons::ShotFired>(world)) {
        weapons::ShotFired shot;
        shot.shooter = a;
        shot.origin = a_at;
        shot.impact = a_at;
        world.send(shot);
      }
      if (has_queue<weapons::HitConfirmed>(world)) world.send(weapons::HitConfirmed{*local, true});
      // Yaw 0 gives the direction (0, 0, -1), so the pawn lands 2 units along negative Z at the
      // player's own height.
      const float yaw = world.get<movement::ViewAngles>(*local) ? world.get<movement::ViewAngles>(*local)->yaw : 0;
      if (auto* tf = world.get_mut<eng::Transform>(b))
        tf->translation = here + glm::vec3(-std::sin(yaw), 0, -std::cos(yaw)) * 2.0f;
      st.second = b;
      st.stage = 3;
      return;
    }
    case 3:
      // The position is read afresh because the pawn may have moved since stage 2.
      if (const auto* tf = world.get<eng::Transform>(st.second)) {
        aim_at(tf->translation);
        set_fire(true);
        st.stage = 4;
      }
      return;
    case 4:
      set_fire(false);
      st.stage = 5;
      return;
    default:
      return;
  }
}

void hud_test_hit_log(eng::World& world) {
  std::optional<eng::Entity> local;
  std::size_t count = 0;
  for (auto [e] : world.query<>(eng::With<movement::LocalPlayer>{}, eng::With<combat::Pawn>{})) {
    local = e;
    ++count;
  }
  // Tested before the optional is dereferenced below, so with no local pawn, or several, nothing
  // is logged.
  const bool one = count == 1;
  if (has_queue<weapons::ShotFired>(world))
    for (const weapons::ShotFired& s : world.read<weapons::ShotFired>())
    if (one && s.shooter == *local) spdlog::info("hud test: player shot, hit a pawn: {}", s.hit_body ? "true" : "false");
  if (has_queue<weapons::HitConfirmed>(world))
    for (const weapons::HitConfirmed& h : world.read<weapons::HitConfirmed>())
      if (one && h.shooter == *local) spdlog::info("hud test: hit confirmed");
}

void HudTestPlugin::build(eng::App& app) {
  // After the networked match's look test, where the HUD's systems had it.
  if (!base::env_text("TARNWICK_HUDTEST")) return;
  // The script aims and fires from the spawn and photographs the HUD: no class menu covers it.
  harness::skip_spawn_class_menu(app);
  app.add_systems(eng::Update, {hud_test_sequence, hud_test_hit_log})
      .in_set(state::Step::Players)
      .after(player::InputSet::Read)
      .after(harness::netplay::netlook_aim_and_fire)
      .run_if(eng::in_state(GameState::InGame))
      .reads<splitscreen::LocalPlayerCount>();
}

}  // namespace harness::hud
