/*
 * Runs a mode where one HQ at a time comes up at a map site, is taken by a team alone in its zone,
 * pays that team while held, then goes away until the next one is due. The setup system fills
 * KothState with the sites; each frame koth_step advances it and match::Objectives together and
 * collects awards, notices and log lines in Events, which koth_update then sends out. In the
 * record, hq_state is 0 for neutral, 1 for held and 2 for away. The respawn hold runs after the
 * update so that it sees the owner just decided, and the props follow the current site.
 */
#include "game/modes/koth.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "base/env.hpp"
#include "base/number.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/log.hpp"
#include "engine/core/plugin_needs.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "game/audio/audio.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/match_rules.hpp"
#include "game/match/match.hpp"
#include "game/match/order_set.hpp"
#include "game/match_exit/match_exit.hpp"
#include "game/match/records/role.hpp"
#include "game/modes/bomb.hpp"
#include "game/modes/dom.hpp"
#include "game/modes/models.hpp"
#include "game/modes/order_set.hpp"
#include "game/modes/sd.hpp"
#include "game/movement/movement.hpp"
#include "game/player/local_player.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/state/game_state.hpp"
#include "game/state/match_random.hpp"
#include "game/state/phase.hpp"

namespace modes::koth {
namespace {

// Seconds throughout. The capture and destroy times are for a single occupant; progress_step
// multiplies the rate by the head count, so two players take a neutral HQ in 10 seconds instead of
// 20.
constexpr float kFirstDelay = 5.0f, kCaptureTime = 20.0f, kDestroyTime = 10.0f, kHeldLife = 60.0f,
                kScoreEvery = 5.0f, kNextDelay = 3.0f, kGrace = 1.0f;

std::string vec_text(glm::vec3 v) {
  return fmt::format("[{}, {}, {}]", base::format_shortest(v.x), base::format_shortest(v.y), base::format_shortest(v.z));
}

// Clears what an earlier HQ left behind, since go_away changes neither the owner nor the progress.
// The zone is copied into the record because the occupancy and kill tests read it from there, not
// from the site.
void make_neutral(match::Objectives& o, const HqSite& site) {
  o.hq_state = 0;
  o.hq_progress_team = match::kNone;
  o.hq_progress = 0.0f;
  o.hq_owner = match::kNone;
  o.hq_spare = 0;
  o.hq_origin = site.origin;
  o.hq_box_min = site.box_min;
  o.hq_box_max = site.box_max;
}

// Progress of team t with its occupants; true when it completed, and then the
// credited occupant (the first one of the run while still inside, else the
// first present) gets the capture award.
bool progress_step(KothState& s, match::Objectives& o, std::uint8_t t, std::span<const eng::Entity> occupants, float rate,
                   float dt, Events& ev) {
  // Any step with progress ends the empty spell, so the grace second starts afresh the next time
  // the zone is left.
  s.empty_since.reset();
  // Progress belongs to one team: when the other takes over it starts from zero, and the first
  // occupant of the new run is remembered for the award.
  if (o.hq_progress_team != t) {
    o.hq_progress_team = t;
    o.hq_progress = 0.0f;
    s.first = occupants.empty() ? std::nullopt : std::optional(occupants.front());
  }
  // Progress is a fraction from 0 to 1. With two occupants, a rate of 1/20 and a dt of 0.05, a
  // step adds 0.005, so the run completes after about 200 steps, or 10 seconds.
  o.hq_progress += rate * static_cast<float>(occupants.size()) * dt;
  if (o.hq_progress < 1.0f) return false;
  // The player who began the run keeps the credit only if inside at the completing step; leaving
  // and coming back in time does not lose it.
  std::optional<eng::Entity> credited;
  if (s.first && std::find(occupants.begin(), occupants.end(), *s.first) != occupants.end()) credited = s.first;
  else if (!occupants.empty()) credited = occupants.front();
  if (credited) ev.awards.push_back({*credited, state::kAwardCapture});
  s.first.reset();
  o.hq_progress_team = match::kNone;
  o.hq_progress = 0.0f;
  return true;
}

// Lets unfinished progress lapse once no one has advanced it for more than kGrace. The first call
// only notes the time, so a brief step out of the zone costs nothing. Without a team in progress
// there is nothing to time.
void grace_step(KothState& s, match::Objectives& o, float now) {
  if (o.hq_progress_team == match::kNone) return;
  if (!s.empty_since) s.empty_since = now;
  if (now - *s.empty_since > kGrace) {
    o.hq_progress_team = match::kNone;
    o.hq_progress = 0.0f;
    s.empty_since.reset();
  }
}

// Used for both a destroyed and an expired HQ. The owner stays in the record, so readers must
// check hq_state before trusting hq_owner.
void go_away(KothState& s, match::Objectives& o, float now) {
  o.hq_state = 2;
  s.waiting = true;
  s.due_at = now + kNextDelay;
}

}  // namespace

void hq_up_notices(std::vector<Notice>& notices) { notice_both_teams(notices, "hq_located"); }

// The two teams hear different lines. The xor turns team 0 into 1 and 1 into 0, so the taker must
// be one of the two playing teams, never kNone.
void hq_taken_notices(std::uint8_t taker, std::vector<Notice>& notices) {
  notices.push_back({taker, "hq_secured"});
  notices.push_back({static_cast<std::uint8_t>(taker ^ 1), "hq_captured"});
}

void hq_gone_notices(bool destroyed, std::vector<Notice>& notices) {
  notice_both_teams(notices, destroyed ? "hq_destroyed" : "hq_offline");
}

// Builds the sites in the order of the map's entities. The trigger boxes are gathered in a pass of
// their own first, because each hardpoint is resolved against the whole set; a hardpoint that
// gives no objective is left out.
std::vector<HqSite> hq_sites_from_entities(std::span<const drelk::MapEntity> entities,
                                           std::span<const std::pair<glm::vec3, glm::vec3>> brush_bounds) {
  std::vector<std::pair<glm::vec3, glm::vec3>> triggers;
  for (const auto& e : entities)
    if (drelk::ent_get(e, "targetname") == std::optional<std::string>("radiotrigger"))
      if (auto box = trigger_box(e, brush_bounds, 160.0f)) triggers.push_back(*box);
  std::vector<HqSite> sites;
  for (const auto& e : entities) {
    if (drelk::ent_get(e, "targetname") != std::optional<std::string>("hq_hardpoint")) continue;
    auto hq = content::hq_objective_from_entity(e, entities, triggers);
    if (!hq) continue;
    sites.push_back({std::move(hq->models), hq->point, hq->zone.first, hq->zone.second});
  }
  return sites;
}

// Advances the HQ by one step, touching only its arguments, so everything meant for the world
// leaves through ev. The order matters: a restart is noticed first, then a due HQ comes up, and
// only then are the occupants counted, so an HQ can gain progress in the very step it appears.
void koth_step(KothState& s, match::Objectives& o, match::MatchState& match, std::span<const Body> living, float now,
               float dt, std::mt19937& rng, Events& ev) {
  // A changed start time means the match began anew: whatever HQ was up is put away and the first
  // delay runs again. This comes before the outcome test so that it is noticed whatever the
  // outcome.
  if (match.start_time != s.start_seen) {
    s.start_seen = match.start_time;
    o.hq_state = 2;
    s.waiting = true;
    s.due_at = now + kFirstDelay;
  }
  if (match.outcome != match::kRunning) return;
  if (s.waiting && now >= s.due_at && !s.sites.empty()) {
    s.waiting = false;
    // The order works like a shuffled deck dealt from the back: every site comes up once before
    // the deck is refilled. With three sites, three HQs in a row are at different places, though
    // the first of a new deck may repeat the last of the old one.
    if (s.order.empty()) {
      for (std::size_t i = 0; i < s.sites.size(); ++i) s.order.push_back(i);
      std::shuffle(s.order.begin(), s.order.end(), rng);
    }
    s.current = s.order.back();
    s.order.pop_back();
    make_neutral(o, s.sites[s.current]);
    s.first.reset();
    s.empty_since.reset();
    ev.logs.push_back(fmt::format("koth: HQ up at {}", vec_text(o.hq_origin)));
    hq_up_notices(ev.notices);
  }
  if (o.hq_state == 2) return;

  // Indexed by team number, so pawns with a team of 2 or more are left out and neither capture nor
  // contest.
  std::vector<eng::Entity> in[2];
  for (const auto& [e, team, p] : living)
    if (team < 2 && in_widened_box(p, o.hq_box_min, o.hq_box_max)) in[team].push_back(e);
  // With both teams inside, neither progress_step nor grace_step runs, so the progress stands
  // still instead of growing or lapsing.
  const bool contested = !in[0].empty() && !in[1].empty();
  std::uint8_t single = match::kNone;
  if (!contested && !in[0].empty()) single = match::kAllies;
  if (!contested && !in[1].empty()) single = match::kAxis;

  if (o.hq_state == 0) {
    if (single != match::kNone) {
      if (progress_step(s, o, single, in[single], 1.0f / kCaptureTime, dt, ev)) {
        ev.logs.push_back(fmt::format("koth: {} took the HQ", match::team_name(static_cast<match::Team>(single))));
        o.hq_state = 1;
        o.hq_owner = single;
        o.hq_offline_at = now + kHeldLife;
        s.next_score = now + kScoreEvery;
        hq_taken_notices(single, ev.notices);
      }
    } else if (!contested) {
      grace_step(s, o, now);
    }
    return;
  }

  // Held.
  const std::uint8_t holder = o.hq_owner;
  // Adding to the due time instead of restarting from now keeps the rhythm: a payment made at 5.02
  // seconds is followed by one due at 10, not 10.02. The holder is paid even while the zone is
  // contested or empty.
  if (now >= s.next_score) {
    s.next_score += kScoreEvery;
    match::team_score(match, static_cast<match::Team>(holder)) += 5;
    ev.holders_award = holder;
  }
  bool destroyed = false;
  // Only the other team makes progress on a held HQ. The holders alone inside count like an empty
  // zone here, so an interrupted destruction lapses after the grace second.
  if (single != match::kNone && single != holder) {
    if (progress_step(s, o, single, in[single], 1.0f / kDestroyTime, dt, ev)) {
      ev.logs.push_back(fmt::format("koth: {} destroyed the HQ", match::team_name(static_cast<match::Team>(single))));
      hq_gone_notices(true, ev.notices);
      go_away(s, o, now);
      destroyed = true;
    }
  } else if (!contested) {
    grace_step(s, o, now);
  }
  // The flag keeps an HQ destroyed in the same step as its time runs out from being announced, and
  // sent away, a second time.
  if (!destroyed && now >= o.hq_offline_at) {
    ev.logs.push_back("koth: the HQ went offline");
    hq_gone_notices(false, ev.notices);
    go_away(s, o, now);
  }
}

// Keeps the holding team's dead from respawning while their HQ stands. The held list names the
// pawns whose respawn time was replaced with infinity here, so that they can be released when the
// HQ is lost or goes away; it must persist between calls.
void respawn_hold_step(eng::World& world, std::vector<eng::Entity>& held) {
  const auto& o = world.resource<match::Objectives>();
  // The record still names the last owner while the HQ is away, so that state has to count as no
  // owner or the hold would outlast the HQ.
  const std::uint8_t owner = o.hq_state == 2 ? match::kNone : o.hq_owner;
  combat::set_respawn_held(world, 0, owner == match::kAllies);
  combat::set_respawn_held(world, 1, owner == match::kAxis);
  const float now = world.resource<eng::Time>().elapsed_secs();
  // Pawns are collected first and changed after the query has finished. The finite test passes
  // over those already waiting at infinity.
  std::vector<eng::Entity> hold;
  for (auto [e, dead, pawn] : world.query<const movement::Dead, const combat::Pawn>())
    if (owner != match::kNone && static_cast<std::uint8_t>(pawn.team) == owner && std::isfinite(dead.respawn_at))
      hold.push_back(e);
  for (eng::Entity e : hold) {
    world.get_mut<movement::Dead>(e)->respawn_at = std::numeric_limits<float>::infinity();
    if (std::find(held.begin(), held.end(), e) == held.end()) held.push_back(e);
  }
  // Entries go when the pawn is gone or no longer dead, and stay while its team still holds the
  // HQ. The rest become due at once, with no remaining delay restored.
  std::erase_if(held, [&](eng::Entity e) {
    const combat::Pawn* pawn = world.get<combat::Pawn>(e);
    if (!pawn || !world.has<movement::Dead>(e)) return true;
    if (owner != match::kNone && static_cast<std::uint8_t>(pawn->team) == owner) return false;
    world.get_mut<movement::Dead>(e)->respawn_at = now;
    return true;
  });
}

void koth_setup(eng::World& world) {
  if (combat::match_mode(world) != match::kHeadquarters) return;
  const MapEntities map = map_entities_of(world);
  std::vector<HqSite> sites = hq_sites_from_entities(map.entities, map.brush_bounds);
  eng::log::info("koth: {} HQ spots", sites.size());
  // Without sites no KothState is inserted, and its absence is what makes koth_update and
  // koth_props do nothing.
  if (sites.empty()) return;
  const float now = world.resource<eng::Time>().elapsed_secs();
  KothState s;
  s.sites = std::move(sites);
  s.waiting = true;
  s.due_at = now + kFirstDelay;
  // Taking the present start time as already seen keeps the first koth_step from treating it as a
  // restart and overwriting the state prepared here.
  s.start_seen = world.try_resource<match::MatchState>() ? world.resource<match::MatchState>().start_time : now;
  match::Objectives& o = world.resource_mut<match::Objectives>();
  o.hq_state = 2;
  // With at least three numbers in the variable, the site nearest to that position is up at once,
  // without the first delay. The shuffled order is untouched, so the same site can be dealt again
  // later.
  if (auto text = base::env_text("TARNWICK_SPAWN")) {
    const std::vector<float> v = match::parse_number_list(*text);
    if (v.size() >= 3) {
      const glm::vec3 p = game_to_engine({v[0], v[1], v[2]});
      std::size_t best = 0;
      for (std::size_t i = 1; i < s.sites.size(); ++i)
        if (glm::length(s.sites[i].origin - p) < glm::length(s.sites[best].origin - p)) best = i;
      s.current = best;
      s.waiting = false;
      make_neutral(o, s.sites[best]);
    }
  }
  world.insert_resource(std::move(s));
}

void koth_update(eng::World& world) {
  if (!world.try_resource<KothState>() || !world.try_resource<match::MatchState>()) return;
  const auto& time = world.resource<eng::Time>();
  std::vector<Body> living;
  for (auto [e, pawn, tf] : world.query<const combat::Pawn, const eng::Transform>(eng::Without<movement::Dead>{}))
    living.emplace_back(e, static_cast<std::uint8_t>(pawn.team), tf.translation);
  // One number is drawn from the match's generator on every update, whether or not koth_step
  // shuffles, so the count of draws does not depend on when the deck runs out.
  std::mt19937 rng{state::match_random(world).next_u32()};
  Events ev;
  koth_step(world.resource_mut<KothState>(), world.resource_mut<match::Objectives>(), world.resource_mut<match::MatchState>(),
            living, time.elapsed_secs(), time.delta_secs(), rng, ev);
  for (const std::string& line : ev.logs) eng::log::info("{}", line);
  // The periodic award goes to all pawns of the holding team, the dead included, as this query
  // does not filter them out.
  if (ev.holders_award)
    for (auto [e, pawn] : world.query<const combat::Pawn>())
      if (static_cast<std::uint8_t>(pawn.team) == *ev.holders_award)
        ev.awards.push_back({e, state::kAwardObjectiveKill});
  for (const auto& a : ev.awards) world.send(a);
  play_team_announcer(ev.notices, local_teams(world), world.try_resource<AnnouncerPrefixes>(),
                      world.resource_mut<audio::Sfx>());
}

// Victim and killer are tested separately, so one kill can earn two awards. A holder who kills an
// enemy with both inside gets the objective kind twice; an enemy killing a holder there gets the
// defence kind twice. Team kills, and kills while the HQ is neutral or away, earn none.
std::vector<std::uint8_t> hq_kill_awards(const match::Objectives& o, std::uint8_t killer_team, glm::vec3 killer_at,
                                         std::uint8_t victim_team, glm::vec3 victim_at) {
  std::vector<std::uint8_t> kinds;
  if (o.hq_state != 1 || killer_team == victim_team) return kinds;
  const std::uint8_t holder = o.hq_owner;
  if (in_widened_box(victim_at, o.hq_box_min, o.hq_box_max))
    kinds.push_back(victim_team == holder ? state::kAwardDefenceKill : state::kAwardObjectiveKill);
  if (in_widened_box(killer_at, o.hq_box_min, o.hq_box_max))
    kinds.push_back(killer_team == holder ? state::kAwardObjectiveKill : state::kAwardDefenceKill);
  return kinds;
}

// Kills without an attacker, or where either side lacks a pawn or transform, are skipped.
// Positions are read when this runs, not taken from the message.
void koth_kill_awards(eng::World& world) {
  std::vector<combat::Killed> kills;
  for (const combat::Killed& k : world.read<combat::Killed>()) kills.push_back(k);
  const match::Objectives& o = world.resource<match::Objectives>();
  std::vector<state::Award> awards;
  for (const combat::Killed& k : kills) {
    if (!k.attacker) continue;
    const auto* killer = world.get<combat::Pawn>(*k.attacker);
    const auto* victim = world.get<combat::Pawn>(k.victim);
    const auto* killer_at = world.get<eng::Transform>(*k.attacker);
    const auto* victim_at = world.get<eng::Transform>(k.victim);
    if (!killer || !victim || !killer_at || !victim_at) continue;
    for (std::uint8_t kind : hq_kill_awards(o, static_cast<std::uint8_t>(killer->team), killer_at->translation,
                                            static_cast<std::uint8_t>(victim->team), victim_at->translation))
      awards.push_back({*k.attacker, kind});
  }
  for (const auto& a : awards) world.send(a);
}

// The system's local storage carries the held list from frame to frame.
void koth_respawn_hold(eng::World& world) { respawn_hold_step(world, world.local<std::vector<eng::Entity>>()); }

// Swaps the radio models only when none of those present belongs to the current site. As the
// current site changes only when another HQ comes up, the old models stay in place while the HQ is
// away.
void koth_props(eng::World& world) {
  const auto* s = world.try_resource<KothState>();
  if (!s || s->current >= s->sites.size()) return;
  const std::size_t current = s->current;
  std::vector<eng::Entity> all;
  bool shown = false;
  for (auto [e, props] : world.query<const RadioProps>()) {
    all.push_back(e);
    shown = shown || props.site == current;
  }
  if (shown) return;
  eng::Commands commands = world.commands();
  for (eng::Entity e : all) commands.despawn(e);
  std::vector<std::pair<eng::Entity, std::string>> models;
  for (const content::ModelPlacement& p : s->sites[current].props) {
    eng::Transform tf;
    tf.translation = p.translation;
    tf.rotation = p.rotation;
    tf.scale = p.scale;
    const eng::Entity e = commands
                              .spawn(eng::Name{fmt::format("hq {}", p.model)}, RadioProps{current}, tf,
                                     eng::Visibility::Inherited)
                              .id();
    models.emplace_back(e, p.model);
  }
  for (const auto& [e, model] : models) set_objective_model(world, e, model);
}

void KothPlugin::build(eng::App& app) {
  // The announcer's lines are queued.
  eng::needs<KothPlugin, audio::SfxPlugin>(app);
  match_exit::add_match_resources<KothState>(app);
  app.add_message<state::Award>();
  app.add_message<combat::Killed>();
  app.add_systems(eng::OnEnter(GameState::InGame), koth_setup)
      .in_set(MatchStartSet::Spawn)
      .in_set(ModeSet::Spawn)
      .after(match::MatchOrder::MatchSetup)
      .after(dom::DomOrder::DomSpawnObjects)
      .reads<combat::MatchRules>()
      .reads<content::Content, eng::Time, match::MatchState>()
      .writes<match::Objectives, modes::koth::KothState>()
      .in_set(modes::koth::KothOrder::KothSetup);
  // A kill on the hill is awarded in the frame it is made, once the frame's
  // damage is resolved.
  app.add_systems(eng::Update, koth_kill_awards)
      .in_set(state::Step::Score)
      .run_if([](const eng::World& w) { return mode_is_koth(w) && match::not_net_guest(w); })
      .reads<eng::State<state::GameState>, combat::MatchRules, combat::Pawn, eng::Transform, match::NetStart,
             match::Objectives>()
      .sends<state::Award>()
      .reads<eng::Messages<combat::Killed>>();
  // Chained so that a capture or loss decided by koth_update changes the respawn holds in the same
  // frame. Networked guests are kept out, as the host decides the HQ's state.
  app.add_systems(eng::Update, {koth_update, koth_respawn_hold})
      .in_set(state::Step::Rules)
      .in_set(ModeSet::Play)
      .chain()
      .after(sd::SdOrder::SdBomb)
      .run_if([](const eng::World& w) { return mode_is_koth(w) && match::not_net_guest(w); })
      .writes<combat::RespawnHolds>()
      .reads<eng::State<state::GameState>>()
      .reads<combat::MatchRules>()
      .reads<combat::Pawn, eng::Time, eng::Transform, modes::AnnouncerPrefixes, match::NetStart,
             movement::LocalPlayer, splitscreen::LocalSlot>()
      .writes<audio::Sfx, movement::Dead, match::Objectives, modes::koth::KothState, state::MatchRandom,
              match::MatchState>()
      .sends<state::Award>()
      .in_set(koth_respawn_hold, modes::koth::KothOrder::KothRespawnHold);
  app.add_systems(eng::Update, koth_props)
      .in_set(state::Step::Rules)
      .in_set(ModeSet::Play)
      .after(koth_respawn_hold)
      .before(sd::SdOrder::SdRounds)
      .run_if(mode_is_koth)
      .reads<eng::State<state::GameState>>()
      .reads<combat::MatchRules>()
      .reads<modes::koth::KothState, modes::koth::RadioProps>();
}

}  // namespace modes::koth
