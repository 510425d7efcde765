// A kill is told once, from one record: the match's kill feed, the HUD's
// feed row, the spectator's match box, the simulation log's closing lines
// and a guest's feed all render the one `combat::Killed` that the damage
// system sends, for every kind of kill.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "game/bots/spectate.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/pawn.hpp"
#include "game/gunmodel/text_filters.hpp"
#include "game/harness/sim_log.hpp"
#include "game/killstreaks/killstreaks.hpp"
#include "game/netplay/relays.hpp"
#include "game/state/phase.hpp"
#include "game/state/state.hpp"
#include "game/ui/hud/events.hpp"
#include "game/ui/hud/hud_state.hpp"
#include "game/weapons/explosive_defs.hpp"
#include "game/weapons/shot.hpp"
#include "game/world/records.hpp"

namespace harness {
namespace {

struct Seen {
  std::vector<combat::Killed> killed;
};
void collect_kills(eng::World& world) {
  std::vector<combat::Killed> got;
  for (const combat::Killed& k : world.read<combat::Killed>()) got.push_back(k);
  auto& seen = world.resource_mut<Seen>().killed;
  seen.insert(seen.end(), got.begin(), got.end());
}

// A match of two pawns with combat and the HUD's intake after it, and one
// placed explosive's definition.
struct Match {
  eng::App app;
  eng::Entity ada, bo;
  Match() {
    app.insert_resource(combat::MatchRules{});
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(125)));
    app.add_plugin<eng::TransformPlugin>();
    app.add_plugin<eng::physics::PhysicsPlugin>();
    app.add_plugin(state::StatePlugin(state::GameState::InGame));
    app.add_plugin<combat::CombatPlugin>();
    app.add_message<weapons::HitConfirmed>();
    app.add_message<killstreaks::StreakNotice>();
    app.init_resource<ui::hud::HudState>();
    app.add_systems(eng::Update, ui::hud::hud_collect_events).in_set(state::Step::Score);
    app.init_resource<Seen>();
    app.add_systems(eng::Last, collect_kills);
    app.insert_resource(world::MapInfo{{combat::SpawnPoint{{50, 0, 0}, 0, combat::SpawnKind::Tdm}}});
    weapons::ExplosiveDefs defs;
    defs.defs["claymore_mp"].display_name = "Claymore";
    defs.defs["claymore_mp"].kill_icon = "hud_icon_claymore";
    app.insert_resource(std::move(defs));
    eng::Commands c = app.world().commands();
    ada = combat::spawn_pawn(c, "Ada", combat::Team::Axis, {10, 0, 0, 0});
    bo = combat::spawn_pawn(c, "Bo", combat::Team::Allies, {0, 0, 0, 0});
    app.world().apply_commands();
    app.update();
  }
  eng::World& world() { return app.world(); }
  float now() { return world().resource<eng::Time>().elapsed_secs(); }
};

// A HUD row as texts, icons written "icon:<image>".
std::vector<std::string> row_of(const ui::hud::Notice& n) {
  std::vector<std::string> out;
  for (const ui::hud::NoticePart& p : n.parts) {
    if (const auto* t = std::get_if<ui::hud::NoticePart::Text>(&p.value)) out.push_back(t->text);
    if (const auto* i = std::get_if<ui::hud::NoticePart::Icon>(&p.value)) out.push_back("icon:" + i->image);
  }
  return out;
}

TEST(KillTellers, EveryTellerRendersTheOneKilledOfAKill) {
  enum class By : std::uint8_t { Ada, Bo, Nobody };
  struct Case {
    std::string what;
    std::string weapon;
    By by;
    combat::HitLocation at;
    combat::DamageKind kind;
    std::string source;
    bool later_hit;  // a second hit on the dead victim in the frame of its kill
    std::string line;
    std::vector<std::string> row;
  };
  using combat::DamageKind;
  using combat::HitLocation;
  const std::vector<Case> cases = {
      {"bullet to the head", "m16_mp", By::Ada, HitLocation::Head, DamageKind::Gun, "", false, "Ada  [m16_mp HS]  Bo",
       {"Ada", "icon:hud_icon_ak47", "icon:killiconheadshot", "Bo"}},
      {"bullet to the body", "m16_mp", By::Ada, HitLocation::Torso, DamageKind::Gun, "", false, "Ada  [m16_mp]  Bo",
       {"Ada", "icon:hud_icon_ak47", "Bo"}},
      // The row tells the killing hit, not the frame's last one.
      {"headshot and a later knife in its frame", "m16_mp", By::Ada, HitLocation::Head, DamageKind::Gun, "", true,
       "Ada  [m16_mp HS]  Bo", {"Ada", "icon:hud_icon_ak47", "icon:killiconheadshot", "Bo"}},
      {"frag grenade", "Frag Grenade", By::Ada, HitLocation::Torso, DamageKind::Grenade, "", false,
       "Ada  [Frag Grenade]  Bo", {"Ada", "icon:hud_us_grenade", "Bo"}},
      {"claymore", "Claymore", By::Ada, HitLocation::Torso, DamageKind::Explosive, "claymore_mp", false,
       "Ada  [Claymore]  Bo", {"Ada", "icon:hud_icon_claymore", "Bo"}},
      {"airstrike", "artillery_mp", By::Ada, HitLocation::Torso, DamageKind::Streak, "artillery_mp", false,
       "Ada  [Airstrike]  Bo", {"Ada", "icon:death_airstrike", "Bo"}},
      {"own grenade", "Frag Grenade", By::Bo, HitLocation::Torso, DamageKind::Grenade, "", false, "Bo died",
       {"icon:killiconsuicide", "Bo"}},
      {"fall", "falling", By::Nobody, HitLocation::Legs, DamageKind::Fall, "", false, "Bo died",
       {"icon:killiconfalling", "Bo"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Match m;
    eng::World& w = m.world();
    const std::optional<eng::Entity> attacker =
        c.by == By::Ada ? std::optional(m.ada) : c.by == By::Bo ? std::optional(m.bo) : std::nullopt;
    w.send(combat::Damage{m.bo, c.weapon, attacker, 200, c.at, c.kind, c.source});
    if (c.later_hit) w.send(combat::Damage{m.bo, "knife", m.ada, 200, HitLocation::Torso, DamageKind::Melee});
    m.app.update();
    const float now = m.now();

    // One record, and the match's feed line is told from it.
    const auto& seen = w.resource<Seen>().killed;
    ASSERT_EQ(seen.size(), 1u);
    const combat::Killed& kill = seen[0];
    EXPECT_EQ(kill.kind, c.kind);
    EXPECT_EQ(kill.source, c.source);
    const auto& feed = w.resource<combat::KillFeed>();
    ASSERT_EQ(feed.entries.size(), 1u);
    EXPECT_EQ(feed.entries[0].kill, kill);
    EXPECT_EQ(feed.entries[0].text, c.line);
    EXPECT_EQ(combat::kill_feed_line(kill, combat::kill_names(w, kill)), c.line);

    // The HUD's row, in the frame of the kill.
    const auto& notices = w.resource<ui::hud::HudState>().notices;
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].time, now);
    EXPECT_EQ(row_of(notices[0]), c.row);

    // The spectator's match box and the simulation log's closing line.
    EXPECT_EQ(bots::spectate::match_box_text(std::nullopt, feed.entries, now), c.line);
    EXPECT_EQ(sim_feed_lines(feed), std::vector<std::string>{"  feed: " + c.line});

    // A guest gets the kill over the wire (the weapon's name filtered, the
    // hit location numbered) and tells the host's record and line.
    const combat::Killed guest = netplay::guest_kill_record(
        w, kill.victim, kill.attacker, gunmodel::weapon_spec_filter(kill.weapon, 48), netplay::wire_hit_location(kill.location));
    EXPECT_EQ(guest, kill);
    EXPECT_EQ(combat::kill_feed_line(guest, combat::kill_names(w, guest)), c.line);
  }
}

}  // namespace
}  // namespace harness
