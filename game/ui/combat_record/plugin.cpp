/*
 * Turns what the local player does in a match into counters in the stats store: seconds per
 * weapon, shots, kills, headshots and total seconds played. One system does the work after each
 * update. It copies the shot and kill messages, finds the local pawn, works out which listed
 * weapon it holds, then adds time, shots and kills in that order. The order matters because kills
 * carry just a weapon label, and the label map in Tracking is filled by the steps before. Tracking
 * also keeps the fractions of seconds that the store, which takes whole numbers, cannot hold yet.
 */
#include "game/ui/combat_record/tracking.hpp"
#include "game/state/phase.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/number.hpp"
#include "engine/core/schedule.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/dead.hpp"
#include "game/combat/match_rules.hpp"
#include "game/combat/pawn.hpp"
#include "game/hq/hub_flags.hpp"
#include "game/loadout/loadout.hpp"
#include "game/match/records/match_state.hpp"
#include "game/player/local_player.hpp"
#include "game/state/game_state.hpp"
#include "game/ui/combat_record/commands.hpp"
#include "game/ui/progression/progression.hpp"
#include "game/ui/assets/handle.hpp"
#include "game/ui/stats.hpp"
#include "game/weapons/shot.hpp"
#include "game/weapons/state.hpp"
#include "game/world/load_data.hpp"

namespace ui::combat_record {
namespace {

bool storable(std::string_view name) {
  if (name.empty()) return false;
  return std::all_of(name.begin(), name.end(),
                     [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; });
}

std::string counter_key(std::string_view weapon, std::string_view counter) {
  return "tarnwick_weapon_" + std::string(weapon) + "_" + std::string(counter);
}

// Whole seconds of a fraction, saturated to 32 bits; 0 when negative.
std::uint64_t whole(double v) {
  // The negated test also sends NaN to 0; written as v <= 0.0 it would let NaN through to an
  // integer conversion that is undefined for it.
  if (!(v > 0.0)) return 0;
  return static_cast<std::uint64_t>(std::min(std::floor(v), 4294967295.0));
}

}  // namespace

std::optional<std::string> record_weapon_name(std::span<const std::string> names, std::string_view record) {
  const std::string* best = nullptr;
  for (const std::string& n : names) {
    // The size test comes first so that record[n.size()] is in range. The "_" test keeps m1 from
    // matching m14_mp, where the character after the name is "4".
    const bool match = record == n || (record.size() > n.size() && record.starts_with(n) && record[n.size()] == '_');
    if (match && (!best || n.size() >= best->size())) best = &n;
  }
  return best ? std::optional<std::string>(*best) : std::nullopt;
}

std::uint64_t weapon_counter(const StatsStore& store, std::string_view weapon, std::string_view counter) {
  auto it = store.dvars.find(counter_key(weapon, counter));
  if (it == store.dvars.end()) return 0;
  // Text that does not parse as a number reads as 0, so the next add replaces it with just the
  // added amount.
  return base::parse_u64(it->second).value_or(0);
}

void add_weapon_counter(StatsStore& store, std::string_view weapon, std::string_view counter, std::uint64_t amount) {
  if (!storable(weapon)) return;
  const std::uint64_t now = weapon_counter(store, weapon, counter);
  // Compares against the room left, because now + amount would wrap before it could be tested.
  // With 18446744073709551610 stored and 100 to add, the limit is 18446744073709551515, so the sum
  // becomes the maximum.
  const std::uint64_t sum = now > std::numeric_limits<std::uint64_t>::max() - amount
                                ? std::numeric_limits<std::uint64_t>::max()
                                : now + amount;
  stats_set_dvar(store, counter_key(weapon, counter), std::to_string(sum));
}

void add_seconds_played(StatsStore& store, std::uint64_t seconds) {
  const std::int64_t before = stat_get(store, kSecondsPlayedStat);
  // The seconds are capped to 32 bits before the signed conversion, so the 64-bit sum cannot
  // overflow. A stat of 2147483640 plus 10 gives 2147483650, which is stored as 2147483647.
  const std::int64_t after = std::min<std::int64_t>(before + static_cast<std::int64_t>(std::min<std::uint64_t>(seconds, INT32_MAX)),
                                                    std::numeric_limits<std::int32_t>::max());
  if (after == before) return;
  store.stats[kSecondsPlayedStat] = static_cast<std::int32_t>(after);
  store.changed = true;
}

void combat_record_track_weapons(eng::World& world) {
  // Both message kinds are copied out before the first early return, so they are read even on
  // frames without a store or a local pawn.
  std::vector<weapons::ShotFired> shots;
  for (const weapons::ShotFired& s : world.read<weapons::ShotFired>()) shots.push_back(s);
  std::vector<combat::Killed> kills;
  for (const combat::Killed& k : world.read<combat::Killed>()) kills.push_back(k);
  if (!world.has_resource<StatsStore>() || !world.has_resource<Tracking>()) return;
  auto pawns = world.query<combat::Pawn, weapons::WeaponState>(eng::With<movement::LocalPlayer>{});
  std::optional<eng::Entity> local;
  for (auto [e, pawn, state] : pawns) {
    local = e;
    break;
  }
  if (!local) return;
  const eng::Entity me = *local;
  auto& t = world.resource_mut<Tracking>();
  // The names are filled once, on the first frame with content loaded. While the list is empty no
  // weapon name can be matched, so shots and weapon seconds are not counted, but seconds played
  // are.
  if (const auto* held = world.try_resource<assets::ContentRecord>(); t.weapon_names.empty() && held && held->content)
    t.weapon_names = statstable_weapons(*held->content);
  StatsStore& store = world.resource_mut<StatsStore>();
  const weapons::WeaponState& state = *world.get<weapons::WeaponState>(me);
  const combat::Pawn& mine = *world.get<combat::Pawn>(me);

  std::optional<std::string> current;
  if (const auto* l = world.get<loadout::Loadout>(me))
    if (const loadout::ClassGun* g = loadout::loadout_slot_of_def(*l, state.stats.get())) {
      // The name is the part of the loadout spec before the first ":", or the whole spec when
      // there is none. It is taken only if the stats table lists it; otherwise the held record's
      // own name is tried below.
      const std::string name = g->spec.substr(0, g->spec.find(':'));
      if (std::find(t.weapon_names.begin(), t.weapon_names.end(), name) != t.weapon_names.end()) current = name;
    }
  if (!current && state.stats) current = record_weapon_name(t.weapon_names, state.stats->name);
  // Remembers the label while the weapon is held, since a kill message names its weapon by label
  // and the kill loop has nothing else to go by.
  if (current && state.stats) t.labels[state.stats->label] = *current;

  // Play time counts while the match runs: not on its result screen.
  const auto* match = world.try_resource<match::MatchState>();
  const bool running = !match || match->outcome == match::kRunning;
  // A missing match record counts as running. Shots and kills are handled outside this block, so
  // they count even when time does not.
  if (running && !world.has<player::AwaitingClass>(me)) {
    const double dt = world.resource<eng::Time>().delta_secs_f64();
    t.total_seconds += dt;
    // Only whole seconds move to the store and the fraction stays. With steps of 0.25 s, the
    // fourth one reaches 1.0, writes 1 and leaves 0.0.
    if (const std::uint64_t w = whole(t.total_seconds); w > 0) {
      add_seconds_played(store, w);
      t.total_seconds -= static_cast<double>(w);
    }
    // A dead player still gains seconds played, but no seconds for the weapon.
    if (!world.has<movement::Dead>(me) && current) {
      // Each weapon keeps its own fraction, so half a second left over at a weapon switch is used
      // when that weapon is held again.
      double& f = t.weapon_seconds[*current];
      f += dt;
      if (const std::uint64_t w = whole(f); w > 0) {
        add_weapon_counter(store, *current, "seconds", w);
        f -= static_cast<double>(w);
      }
    }
  }
  for (const weapons::ShotFired& s : shots) {
    if (s.shooter != me || !s.weapon) continue;
    // The name comes from the shot's own weapon record rather than the one held now, so a switch
    // in the same frame does not credit the wrong weapon.
    if (auto name = record_weapon_name(t.weapon_names, s.weapon->name)) {
      t.labels[s.weapon->label] = *name;
      add_weapon_counter(store, *name, "shots", 1);
    }
  }
  for (const combat::Killed& k : kills) {
    if (!k.attacker || *k.attacker != me || k.victim == me) continue;
    // The victim's id and team are read from its Pawn, so a kill whose victim no longer has one is
    // not counted.
    const combat::Pawn* victim = world.is_alive(k.victim) ? world.get<combat::Pawn>(k.victim) : nullptr;
    if (!victim) continue;
    // In free-for-all teams do not separate friend from enemy, so the pawn ids are compared
    // instead.
    const bool enemy = combat::match_mode(world) == combat::kModeFreeForAll ? victim->id != mine.id : victim->team != mine.team;
    if (!enemy) continue;
    std::optional<std::string> name;
    // A label that was neither held nor fired has no name, and its kill is dropped; "RPG-7" alone
    // has a fixed name to fall back on.
    if (auto it = t.labels.find(k.weapon); it != t.labels.end()) name = it->second;
    else if (k.weapon == "RPG-7") name = "rpg";
    if (!name) continue;
    add_weapon_counter(store, *name, "kills", 1);
    if (k.location == combat::HitLocation::Head) add_weapon_counter(store, *name, "heads", 1);
  }
}

void TrackingPlugin::build(eng::App& app) {
  app.init_resource<Tracking>();
  app.add_message<weapons::ShotFired>();
  app.add_message<combat::Killed>();
  // The stats store is not created here; until it is inserted the system returns early and counts
  // nothing.
  app.add_systems(eng::PostUpdate, combat_record_track_weapons)
      .in_set(state::Step::Screens)
      .run_if(eng::and_(eng::in_state(GameState::InGame), progression::progression_runs))
      .reads<world::CampaignLevelRunning>()
      .reads<hq::HubActive>()
      .reads<combat::MatchRules, match::MatchState>()
      .reads<combat::Pawn, eng::State<state::GameState>, eng::Time, loadout::Loadout, weapons::WeaponState>()
      .writes<ui::StatsStore, ui::combat_record::Tracking>()
      .reads<ui::assets::ContentRecord>()
      .reads<eng::Messages<combat::Killed>, eng::Messages<weapons::ShotFired>>();
}

}  // namespace ui::combat_record
