/*
 * Runs sabotage: two teams' targets, one bomb, and rounds that go into an overtime without
 * respawns. The set-up at the match's start builds the targets, the bomb and SabState; then each
 * frame holds back late respawns, steps the bomb, judges the round and updates the models, in that
 * order. SabState keeps the round's private state and match::Objectives the shared record, and
 * reset_round must bring both back together. A won round adds to the score and is followed by
 * another, while a tie ends the match.
 */
#include "game/modes/sab.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "base/env.hpp"
#include "base/number.hpp"
#include "engine/core/log.hpp"
#include "engine/core/plugin_needs.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "game/audio/audio.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/match_rules.hpp"
#include "game/content/content.hpp"
#include "game/killcam/killcam.hpp"
#include "game/match/match.hpp"
#include "game/match_exit/match_exit.hpp"
#include "game/match/records/role.hpp"
#include "game/modes/dom.hpp"
#include "game/modes/koth.hpp"
#include "game/models/asset_records.hpp"
#include "game/modes/models.hpp"
#include "game/modes/order_set.hpp"
#include "game/modes/sd.hpp"
#include "game/movement/movement.hpp"
#include "game/movement/mover.hpp"
#include "game/player/local_player.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/state/award.hpp"
#include "game/state/game_state.hpp"
#include "game/state/match_config.hpp"
#include "game/state/phase.hpp"

namespace modes::sab {
namespace {

// The pawns are gathered first, so the query is finished before any component is added to what it
// walks.
void freeze_everybody(eng::World& world) {
  std::vector<eng::Entity> pawns;
  for (auto [e, pawn] : world.query<const combat::Pawn>()) pawns.push_back(e);
  for (eng::Entity e : pawns) world.commands().insert(e, movement::Frozen{});
}

// Round state back to a fresh round (no respawns).
void reset_round(eng::World& world, float now) {
  // Needs SabState in the world with bomb_home and configured_round_length already filled in. The
  // score, match_marker and the pawns are not touched here.
  SabState& s = world.resource_mut<SabState>();
  s.bomb.round_start = now;
  s.core.round_over = false;
  s.bomb.planted = false;
  s.bomb.dropped = false;
  s.bomb.overtime = false;
  s.bomb.side_out = false;
  s.core.planter.reset();
  s.core.bomb_last = s.core.bomb_home;
  s.bomb.fuse = kFuse;
  s.overtime_left = kOvertime;
  s.bomb.round_length = s.configured_round_length;
  match::Objectives& o = world.resource_mut<match::Objectives>();
  o.bomb_state = 0;
  o.carrier.reset();
  o.planted_site = -1;
  o.bomb_position = s.core.bomb_home;
  // Uses the round length restored just above, so the order matters: a reset at 30 s with a length
  // of 600 s puts the timer's end at 630 s.
  o.timer_end = now + s.bomb.round_length;
  o.timer_kind = 0;
  o.use_progress.clear();
  // Has to be cleared, or sab_rounds would take the last round's winner as the new round's result
  // at once. result_key and result_text keep their old values, so they mean something only while
  // result_team is set.
  o.result_team = match::kNone;
  o.overtime = false;
  for (match::BombSite& site : o.sites) site.destroyed = false;
}

}  // namespace

// At least a minute: 600 stays 600, while 30, 0 and negative values become 60. NaN needs its own
// test because std::max(NaN, 60) would return the NaN, and a round of that length would never
// reach its end.
float round_length_of(float time_limit) { return std::isnan(time_limit) ? 60.0f : std::max(time_limit, 60.0f); }

// Only the first entity of that name counts, and without an origin it gives no site. The trigger
// box always comes from this entity, while the position may move to the entity it targets.
std::optional<match::BombSite> sab_site_from_entity(std::string_view targetname, std::uint8_t owner, std::uint32_t label,
                                             std::span<const drelk::MapEntity> entities,
                                             std::span<const std::pair<glm::vec3, glm::vec3>> brush_bounds) {
  for (const auto& e : entities) {
    const auto name = drelk::ent_get(e, "targetname");
    if (!name || *name != targetname) continue;
    // A box exists only when the entity has an origin, so the origin can be dereferenced further
    // down without another test.
    const auto box = trigger_box(e, brush_bounds, 96.0f);
    if (!box) return std::nullopt;
    match::BombSite s;
    s.label = label;
    s.owner = owner;
    s.trigger_min = box->first;
    s.trigger_max = box->second;
    s.position = game_to_engine(*drelk::ent_origin(e));
    // `target` holds a value here, so entities without a "targetname" cannot match it. The search
    // stops at the first match, and if that one has no origin the position stays at the trigger's
    // own.
    if (const auto target = drelk::ent_get(e, "target"))
      for (const auto& other : entities)
        if (drelk::ent_get(other, "targetname") == target) {
          if (auto o = drelk::ent_origin(other)) s.position = game_to_engine(*o);
          break;
        }
    return s;
  }
  return std::nullopt;
}

// A target that is not found is skipped, not left as a gap: a map with only the Axis target has it
// at index 0, still labelled 'B'. Tell the sites apart by owner or label, not by index.
std::vector<match::BombSite> sab_sites_from_entities(std::span<const drelk::MapEntity> entities,
                                              std::span<const std::pair<glm::vec3, glm::vec3>> brush_bounds) {
  std::vector<match::BombSite> out;
  if (auto s = sab_site_from_entity("sab_bomb_allies", match::kAllies, 'A', entities, brush_bounds)) out.push_back(*s);
  if (auto s = sab_site_from_entity("sab_bomb_axis", match::kAxis, 'B', entities, brush_bounds)) out.push_back(*s);
  return out;
}

// With both teams out, the planter's team wins, or it is a tie if nothing is planted. With one
// team out the other wins, unless the team that is out planted the bomb: then side_out is set and
// the round goes on. With Allies out and an Allied bomb planted there is no winner yet; with no
// bomb Axis wins.
OvertimeDecision overtime_elimination(bool allies_out, bool axis_out, std::optional<std::uint8_t> planter_team) {
  OvertimeDecision d;
  if (!allies_out && !axis_out) return d;
  if (allies_out && axis_out) {
    if (planter_team) {
      d.winner = *planter_team;
      d.key = "MP_TARGET_DESTROYED";
      d.text = "Target Destroyed";
    } else {
      d.tie = true;
    }
    return d;
  }
  const std::uint8_t out = allies_out ? match::kAllies : match::kAxis;
  // An empty planter_team never equals a team, so a round without a planted bomb goes on to the
  // win below.
  if (planter_team == out) {
    d.side_out = true;
    return d;
  }
  // Flipping the lowest bit names the other team, which relies on kAllies and kAxis differing in
  // that bit alone.
  d.winner = out ^ 1;
  d.key = "MP_ENEMIES_ELIMINATED";
  d.text = "Enemies Eliminated";
  return d;
}

// Starts the next round of the same match: the score and match_marker carry over, and only the
// round's state and the pawns are renewed.
void sab_start_round(eng::World& world, float now) {
  reset_round(world, now);
  sd::respawn_everybody(world, now);
}

// Registered for every match start without a run condition, so it tests the mode itself.
void sab_spawn_objects(eng::World& world) {
  if (combat::match_mode(world) != match::kSabotage) return;
  const float now = world.resource<eng::Time>().elapsed_secs();
  const MapEntities map = map_entities_of(world);
  std::vector<match::BombSite> sites = sab_sites_from_entities(map.entities, map.brush_bounds);
  const std::optional<glm::vec3> bomb = first_named_origin(map.entities, "sab_bomb");
  // A map without a "sab_bomb" entity puts the bomb at the world's origin; the log line shows None
  // in that case.
  const glm::vec3 home = bomb.value_or(glm::vec3(0.0f));
  eng::log::info("sab: targets {}, bomb at {}", objective_points_text(sites), optional_point_text(bomb));
  eng::Commands commands = world.commands();
  // SiteModel keeps the index into `sites`, the same order the record receives below. This loop
  // has to come before the sites are moved away.
  for (std::size_t i = 0; i < sites.size(); ++i)
    commands.spawn(eng::Name{fmt::format("sabotage target {}", site_letter(sites[i].label))},
                   eng::Transform::from_translation(sites[i].position), eng::Visibility::Inherited, SiteModel{i});
  commands.spawn(eng::Name{"bomb"}, eng::Transform::from_translation(home), eng::Visibility::Inherited, BombModel{});

  const float limit = world.try_resource<state::MatchConfig>() ? world.resource<state::MatchConfig>().time_limit
                                                                 : 600.0f;
  SabState s;
  s.configured_round_length = round_length_of(limit);
  // Copied from the match's start time so that sab_rounds does not take its first frame for a new
  // match. If the match state is not there yet, the differing value makes sab_rounds reset once it
  // is.
  s.match_marker = world.try_resource<match::MatchState>() ? world.resource<match::MatchState>().start_time : now;
  s.core.bomb_home = home;
  s.core.last_tick = now;
  s.core.developer_bomb = base::env_present("TARNWICK_SDBOMB");
  // The state and the sites have to be in the world before reset_round, which writes to SabState
  // and clears each site's destroyed flag.
  world.insert_resource(std::move(s));
  world.resource_mut<match::Objectives>().sites = std::move(sites);
  reset_round(world, now);
}

// In overtime a pawn that dies stays out: its respawn time is moved to infinity. At 50 s a respawn
// due at 55 s is held, while one due at 50 s passes, which lets through the pawns that sab_rounds
// brings back as overtime begins. The finite test skips those already held, since writing the time
// marks the component as changed again.
void sab_hold_respawns(eng::World& world) {
  const auto* s = world.try_resource<SabState>();
  if (!s || !s->bomb.overtime || s->core.round_over) return;
  const float now = world.resource<eng::Time>().elapsed_secs();
  std::vector<eng::Entity> late;
  for (auto [e, dead] : world.query<const movement::Dead>(eng::Or<eng::Changed<movement::Dead>, eng::Added<movement::Dead>>{}))
    if (dead.respawn_at > now + 0.01f && std::isfinite(dead.respawn_at)) late.push_back(e);
  for (eng::Entity e : late) world.get_mut<movement::Dead>(e)->respawn_at = std::numeric_limits<float>::infinity();
}

// sab_rounds is ordered after this, so it judges the round on the bomb's state of the same frame.
void sab_bomb(eng::World& world) {
  if (!world.try_resource<SabState>()) return;
  SabState& s = world.resource_mut<SabState>();
  run_bomb_step(world, s.core, &s.bomb, true, match::kAllies, 1);
}

void sab_rounds(eng::World& world) {
  if (!world.try_resource<SabState>() || !world.try_resource<match::MatchState>()) return;
  const auto& time = world.resource<eng::Time>();
  const float now = time.elapsed_secs(), dt = time.delta_secs();
  const float start = world.resource<match::MatchState>().start_time;
  // A different start time means another match has begun with the old SabState still in the world.
  // The exact comparison works because the marker is a plain copy of that time.
  if (world.resource<SabState>().match_marker != start) {
    world.resource_mut<SabState>().match_marker = start;
    reset_round(world, now);
    return;
  }
  if (world.resource<match::MatchState>().outcome != match::kRunning) return;
  // The next round waits for both: seven seconds since the end and no busy killcam. A round ended
  // at 100 s restarts at 107 s at the earliest.
  if (world.resource<SabState>().core.round_over) {
    if (now - world.resource<SabState>().round_ended_at >= 7.0f && !killcam::killcam_busy(world))
      sab_start_round(world, now);
    return;
  }

  SabState& s = world.resource_mut<SabState>();
  match::Objectives& o = world.resource_mut<match::Objectives>();
  const bool planted = o.bomb_state != 2 && o.planted_site >= 0;
  // Tested each frame, so a bomb planted when the time runs out only delays overtime until it is
  // no longer planted. With a start of 100 s and a length of 600 s, overtime can begin from 700 s
  // on.
  if (!s.bomb.overtime && !planted && now >= s.bomb.round_start + s.bomb.round_length) {
    eng::log::info("sab: overtime");
    s.bomb.overtime = true;
    s.overtime_left = kOvertime;
    o.overtime = true;
    o.timer_end = now + kOvertime;
    o.timer_kind = 0;
    std::vector<eng::Entity> dead;
    for (auto [e, d] : world.query<const movement::Dead>()) dead.push_back(e);
    // Everyone dead gets a respawn time of now, so both teams enter overtime at full strength;
    // later deaths are held by sab_hold_respawns.
    for (eng::Entity e : dead) world.insert(e, movement::Dead{std::nullopt, now, false});
    std::vector<Notice> notices;
    notice_both_teams(notices, "overtime");
    play_team_announcer(notices, local_teams(world), world.try_resource<AnnouncerPrefixes>(),
                        world.resource_mut<audio::Sfx>());
  }
  SabState& st = world.resource_mut<SabState>();
  match::Objectives& obj = world.resource_mut<match::Objectives>();
  // Overtime stands still while the bomb is planted: with 30 s left at the plant, 30 s are left if
  // it is defused. The timer's end is rebuilt from what is left and never lies before now.
  if (st.bomb.overtime && !planted) {
    st.overtime_left -= dt;
    obj.timer_end = std::max(now + st.overtime_left, now);
    obj.timer_kind = 0;
  }
  const bool expired = st.bomb.overtime && st.overtime_left <= 0.0f;

  std::optional<std::uint8_t> winner;
  std::string key, text;
  // A run-out clock counts as a tie, and the tie is handled before any winner below.
  bool tie = expired;
  // A result already in the record goes before eliminations. Those are judged only in overtime,
  // since until then the dead come back.
  if (obj.result_team != match::kNone) {
    winner = obj.result_team;
    key = obj.result_key;
    text = obj.result_text;
  } else if (st.bomb.overtime) {
    // Stays empty unless the bomb is planted and the planter's entity still has its Pawn, so a
    // planter who is gone no longer counts for a team.
    std::optional<std::uint8_t> planter_team;
    if (planted && st.core.planter)
      if (const auto* pawn = world.get<combat::Pawn>(*st.core.planter))
        planter_team = static_cast<std::uint8_t>(pawn->team);
    const OvertimeDecision d =
        overtime_elimination(sd::team_eliminated(world, match::kAllies), sd::team_eliminated(world, match::kAxis), planter_team);
    // Remembered in SabState beyond this frame, until reset_round clears it.
    if (d.side_out) world.resource_mut<SabState>().bomb.side_out = true;
    if (d.tie) tie = true;
    winner = d.winner;
    key = d.key;
    text = d.text;
  }
  // Ends the whole match, not just the round: with the outcome set, sab_rounds returns early from
  // then on and starts no further round. Neither team scores.
  if (tie) {
    eng::log::info("sab: a tie");
    SabState& fin = world.resource_mut<SabState>();
    fin.core.round_over = true;
    fin.round_ended_at = now;
    killcam::request_final_killcam(world, now);
    match::MatchState& m = world.resource_mut<match::MatchState>();
    m.outcome = match::kNoTeam;
    m.end_time = now;
    world.resource_mut<match::Objectives>().use_progress.clear();
    freeze_everybody(world);
    return;
  }
  if (!winner) return;
  eng::log::info("sab: round to {} ({})", match::team_name(static_cast<match::Team>(*winner)), text);
  // Counted once per round, because round_over is set below and makes the next frames return
  // before they get here, although result_team still names the winner.
  ++match::team_score(world.resource_mut<match::MatchState>(), static_cast<match::Team>(*winner));
  match::Objectives& out = world.resource_mut<match::Objectives>();
  out.result_key = key;
  out.result_team = *winner;
  out.result_text = text;
  out.use_progress.clear();
  SabState& fin = world.resource_mut<SabState>();
  fin.core.round_over = true;
  fin.round_ended_at = now;
  killcam::request_final_killcam(world, now);
  freeze_everybody(world);
}

// The two component types pick out the entities that sab_spawn_objects made for this mode.
void sab_objective_models(eng::World& world) { objective_models<SiteModel, BombModel>(world); }

void SabPlugin::build(eng::App& app) {
  // The bomb's sounds and the announcer's lines are queued.
  eng::needs<SabPlugin, audio::SfxPlugin>(app);
  // SabState is inserted only by the set-up of a sabotage match, so the systems look for it with
  // try_resource and do nothing without it.
  match_exit::add_match_resources<SabState>(app);
  app.add_message<state::Award>();
  // The modes' spawns run one after another (domination, headquarters,
  // sabotage, search and destroy), though a match has one mode: they write
  // the objectives' record and its entities.
  app.add_systems(eng::OnEnter(GameState::InGame), sab_spawn_objects)
      .in_set(MatchStartSet::Spawn)
      .in_set(ModeSet::Spawn)
      .after(dom::DomOrder::DomSpawnObjects)
      .after(koth::KothOrder::KothSetup)
      .before(sd::SdOrder::SdSpawnObjects)
      .reads<combat::MatchRules>()
      .reads<content::Content, eng::Time, state::MatchConfig, match::MatchState>()
      .writes<match::Objectives, modes::sab::SabState>()
          .inserts<eng::GlobalTransform, eng::InheritedVisibility, eng::Name, eng::Transform, eng::Visibility, modes::sab::BombModel, modes::sab::SiteModel>();
  // The bomb, the overtime and the rounds are decided where the match has
  // authority: a networked guest takes them and the score from the host's
  // snapshots and the round's end from its message.
  app.add_systems(eng::Update, {sab_hold_respawns, sab_bomb})
      .in_set(state::Step::Rules)
      .in_set(ModeSet::Play)
      .chain()
      .after(dom::DomOrder::DomFlagModels)
      .run_if([](const eng::World& w) { return mode_is_sab(w) && match::not_net_guest(w); })
      .reads<eng::State<state::GameState>>()
      .reads<combat::MatchRules>()
      .reads<combat::Pawn, eng::Time, eng::Transform, modes::AnnouncerPrefixes, match::UseObjective,
             match::NetStart, movement::LocalPlayer, splitscreen::LocalSlot>()
      .writes<audio::Sfx, match::Objectives, modes::sab::SabState>()
      .sends<state::Award>();
  // The next round waits on the killcam of the frame before.
  app.add_systems(eng::Update, sab_rounds)
      .in_set(state::Step::Rules)
      .in_set(ModeSet::Play)
      .after(sab_bomb)
      .before(sd::SdOrder::SdRounds)
      .run_if([](const eng::World& w) { return mode_is_sab(w) && match::not_net_guest(w); })
      .reads<killcam::KillcamBusy>()
      .reads<eng::State<state::GameState>>()
      .reads<combat::MatchRules>()
      .writes<killcam::FinalKillcamRequest>()
      .reads<combat::Pawn, eng::Time, modes::AnnouncerPrefixes, match::NetStart, movement::LocalPlayer,
             splitscreen::LocalSlot, match::MatchState>()
      .writes<audio::Sfx, movement::Dead, match::Objectives, modes::sab::SabState>()
      .in_set(modes::sab::SabOrder::SabRounds);
  // Unlike the systems above this also runs on a networked guest, which shows the models from the
  // record it is sent. It follows sab_rounds so that a reset shows in the same frame.
  models::writes_model_building(app.add_systems(eng::Update, sab_objective_models)
                                    .in_set(state::Step::Rules)
                                    .in_set(ModeSet::Play)
                                    .after(sab_rounds)
                                    .before(sd::SdOrder::SdHoldRespawns)
                                    .run_if(mode_is_sab)
                                    .reads<eng::State<state::GameState>>()
                                    .reads<combat::MatchRules>()
                                    .reads<match::Objectives, modes::sab::BombModel, modes::sab::SiteModel>())
          .writes<eng::Transform, eng::Visibility>();
}

}  // namespace modes::sab
