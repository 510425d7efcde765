/*
 * Runs domination: flags are read from the map's entities, captured by standing in their zones,
 * and pay their owners points every five seconds. The flags in match::Objectives are the shared
 * state: dom_spawn_objects fills them, dom_capture changes their owners through capture_step, and
 * dom_score_flags, dom_flag_kills and dom_flag_models read those owners. A flag's place in that
 * list is its identity, used by both FlagModel and the grace timers, so the list must not be
 * reordered during a match. DomState holds the next scoring time and the start time of the match
 * it belongs to.
 */
#include "game/modes/dom.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include <fmt/format.h>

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
#include "game/content/content.hpp"
#include "game/content/factions.hpp"
#include "game/match/match.hpp"
#include "game/match/order_set.hpp"
#include "game/match_exit/match_exit.hpp"
#include "game/match/records/role.hpp"
#include "game/match/records/objectives.hpp"
#include "game/models/asset_records.hpp"
#include "game/modes/models.hpp"
#include "game/modes/order_set.hpp"
#include "game/movement/movement.hpp"
#include "game/player/local_player.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/state/award.hpp"
#include "game/state/game_state.hpp"
#include "game/state/phase.hpp"

namespace modes::dom {
namespace {

// Announcer names end in a small letter, so label 'B' gives "securing_b". Characters outside A to
// Z pass unchanged.
std::string lower_letter(std::uint32_t label) {
  char c = static_cast<char>(label);
  if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return std::string(1, c);
}
std::string letter(std::uint32_t label) { return std::string(1, static_cast<char>(label)); }

// The map's value is in inches and the result in metres, but the fallback is already in metres. A
// key that is missing or not a number gives the fallback.
float parse_inches(const drelk::MapEntity& e, const char* key, float fallback) {
  if (auto v = drelk::ent_get(e, key))
    if (auto f = base::parse_f32(*v)) return *f * 0.0254f;
  return fallback;
}

}  // namespace

// A flag needs a label and an origin; without either there is none. Size is optional: the default
// radius of 4.064 m equals a map value of 160, the default height of 3.2512 m one of 128.
std::optional<match::Flag> dom_flag_from_entity(const drelk::MapEntity& e) {
  const auto label = entity_label(e);
  if (!label) return std::nullopt;
  const auto origin = drelk::ent_origin(e);
  if (!origin) return std::nullopt;
  match::Flag f;
  f.label = *label;
  f.position = game_to_engine(*origin);
  f.radius = parse_inches(e, "radius", 4.064f);
  f.height = parse_inches(e, "height", 3.2512f);
  return f;
}

// Map order is kept, which decides the survivor when two entities share a label, because
// dom_spawn_objects keeps the first.
std::vector<match::Flag> dom_flags_from_entities(std::span<const drelk::MapEntity> entities) {
  std::vector<match::Flag> out;
  for (const auto& e : entities) {
    const auto name = drelk::ent_get(e, "targetname");
    if (!name || (*name != "flag_primary" && *name != "flag_secondary")) continue;
    if (auto f = dom_flag_from_entity(e)) out.push_back(*f);
  }
  return out;
}

// The zone is an upright cylinder with its edges included. It reaches 0.4064 m below the flag's
// origin, so a pawn on slightly lower ground still counts.
bool in_flag_zone(const match::Flag& flag, glm::vec3 p) {
  const float dy = p.y - flag.position.y;
  if (!(dy >= -0.4064f && dy <= flag.height)) return false;
  const float dx = p.x - flag.position.x, dz = p.z - flag.position.z;
  return std::sqrt(dx * dx + dz * dz) <= flag.radius;
}

// Advances one flag by one frame and returns a team just on the frame that team takes the flag.
// The caller must pass the same Grace for the same flag each frame and leave the dead out of
// inside.
std::optional<std::uint8_t> capture_step(match::Flag& flag, Grace& grace,
                                         std::span<const std::pair<eng::Entity, std::uint8_t>> inside, float now,
                                         float dt, std::vector<Notice>& notices) {
  std::uint32_t counts[2] = {0, 0};
  // The test guards the two-element array; a pawn of any other team value is ignored.
  for (const auto& [e, team] : inside)
    if (team < 2) ++counts[team];
  flag.contested = counts[0] > 0 && counts[1] > 0;
  std::uint8_t present = match::kNone;
  if (!flag.contested && counts[0] > 0) present = match::kAllies;
  if (!flag.contested && counts[1] > 0) present = match::kAxis;

  // Covers three cases: nobody is there, the owner's team is there alone, or both teams are. In
  // none of them does the capture advance.
  if (present == match::kNone || present == flag.owner) {
    // A contested flag is frozen: the progress made so far is neither raised nor lost while both
    // teams stay.
    if (flag.contested) return std::nullopt;
    if (flag.capturing == match::kNone) {
      grace.active = false;
    } else {
      // Once the capturers have left, their progress survives for one second. Stepping out for
      // half a second costs nothing, while a longer absence wipes the capture. The owner's pawns
      // standing in the zone do not speed this up.
      if (!grace.active) grace = {true, now};
      if (now - grace.start > 1.0f) {
        flag.capturing = match::kNone;
        flag.progress = 0.0f;
        grace.active = false;
      }
    }
    return std::nullopt;
  }
  // A capturing team is present again, so a countdown that was running is cancelled and the
  // progress carries on.
  grace.active = false;
  // Progress belongs to one team. If Allies reached 0.6 on a neutral flag and Axis then stands
  // there alone, Axis starts from 0 and the securing notices go out again.
  if (flag.capturing != present) {
    flag.capturing = present;
    flag.progress = 0.0f;
    flag_securing_notices(flag.label, present, flag.owner, notices);
  }
  // One pawn needs ten seconds and each further one adds the same rate, so two need five. present
  // is a valid index here, since kNone has already returned above.
  flag.progress += static_cast<float>(counts[present]) * dt / 10.0f;
  if (flag.progress < 1.0f) return std::nullopt;
  // Saved before the owner is overwritten, because the notices differ for a flag that was neutral
  // and one that was lost.
  const std::uint8_t former = flag.owner;
  flag.owner = present;
  flag.capturing = match::kNone;
  flag.progress = 0.0f;
  flag_taken_notices(flag.label, present, former, notices);
  return present;
}

void flag_securing_notices(std::uint32_t label, std::uint8_t capturing, std::uint8_t owner,
                           std::vector<Notice>& notices) {
  const std::string l = lower_letter(label);
  notices.push_back({capturing, "securing_" + l});
  // A neutral flag has no owner to warn.
  if (owner != match::kNone) notices.push_back({owner, "losing_" + l});
}

// The taker gets the same two lines in both cases. When a neutral flag 'A' goes to Allies, Axis
// hears "enemy_has_a"; when Axis held it, Axis hears "lost_a" and the general loss line instead.
void flag_taken_notices(std::uint32_t label, std::uint8_t taker, std::uint8_t former, std::vector<Notice>& notices) {
  const std::string l = lower_letter(label);
  notices.push_back({taker, "secure_" + l});
  notices.push_back({taker, "mp_war_objective_taken"});
  if (former == match::kNone) {
    notices.push_back({static_cast<std::uint8_t>(taker ^ 1), "enemy_has_" + l});
  } else {
    notices.push_back({former, "lost_" + l});
    notices.push_back({former, "mp_war_objective_lost"});
  }
}

void dom_spawn_objects(eng::World& world) {
  // Comes before the mode check, so that other modes also start without the last match's
  // objectives.
  match::reset_objectives(world.resource_mut<match::Objectives>());
  if (combat::match_mode(world) != match::kDomination) return;
  const MapEntities map = map_entities_of(world);
  std::vector<match::Flag> flags = dom_flags_from_entities(map.entities);
  // Must come before the spawning loop, whose indices go into FlagModel and have to match the
  // final list.
  keep_first_of_each_label(flags);
  eng::log::info("dom: flags {}", objective_points_text(flags));
  eng::Commands commands = world.commands();
  for (std::size_t i = 0; i < flags.size(); ++i)
    commands.spawn(eng::Name{fmt::format("flag {}", letter(flags[i].label))},
                   eng::Transform::from_translation(flags[i].position), eng::Visibility::Inherited, FlagModel{i});
  // Moved in last, as the log line and the loop above still read the local list. The order is
  // unchanged, so each FlagModel index stays right.
  world.resource_mut<match::Objectives>().flags = std::move(flags);
  const float now = world.resource<eng::Time>().elapsed_secs();
  const auto* match = world.try_resource<match::MatchState>();
  // The first points fall due five seconds from now. Storing the match's start time as the marker
  // keeps dom_score_flags from taking this match for a new one.
  world.insert_resource(DomState{now + 5.0f, match ? match->start_time : now});
}

void dom_capture(eng::World& world) {
  const auto* match = world.try_resource<match::MatchState>();
  // Captures stop as soon as the match has an outcome, leaving the flags as they stood.
  if (!match || match->outcome != match::kRunning) return;
  const auto& time = world.resource<eng::Time>();
  const float now = time.elapsed_secs(), dt = time.delta_secs();
  const LocalTeams local = local_teams(world);
  std::vector<std::tuple<eng::Entity, std::uint8_t, glm::vec3>> living;
  for (auto [e, pawn, tf] : world.query<const combat::Pawn, const eng::Transform>(eng::Without<movement::Dead>{}))
    living.emplace_back(e, static_cast<std::uint8_t>(pawn.team), tf.translation);

  // Kept between frames, with entry i belonging to flag i. It grows when there are more flags and
  // does not shrink.
  auto& grace = world.local<std::vector<Grace>>();
  std::vector<Notice> notices;
  std::vector<std::pair<std::uint8_t, std::string>> logs;
  std::vector<state::Award> awards;
  match::Objectives& o = world.resource_mut<match::Objectives>();
  if (grace.size() < o.flags.size()) grace.resize(o.flags.size());
  for (std::size_t i = 0; i < o.flags.size(); ++i) {
    // Built anew for each flag from the living pawns, so a pawn standing where two zones overlap
    // counts for both flags.
    std::vector<std::pair<eng::Entity, std::uint8_t>> inside;
    for (const auto& [e, team, p] : living)
      if (in_flag_zone(o.flags[i], p)) inside.emplace_back(e, team);
    if (auto team = capture_step(o.flags[i], grace[i], inside, now, dt, notices)) {
      logs.emplace_back(*team, letter(o.flags[i].label));
      // The award goes to each pawn of the team in the zone at the moment of capture, however long
      // it has stood there. One who left just before gets nothing.
      for (const auto& [e, t] : inside)
        if (t == *team) awards.push_back({e, state::kAwardCapture});
    }
  }
  for (const auto& [team, l] : logs)
    eng::log::info("dom: {} took {}", match::team_name(static_cast<match::Team>(team)), l);
  for (const auto& a : awards) world.send(a);
  play_team_announcer(notices, local, world.try_resource<AnnouncerPrefixes>(), world.resource_mut<audio::Sfx>());
}

// What counts is where the victim is, not where the killer stands. The first flag whose zone holds
// the victim settles the answer, and later flags are not looked at, even when the result is no
// award for a kill within the team.
std::optional<std::uint8_t> flag_kill_award(std::span<const match::Flag> flags, glm::vec3 victim_at, std::uint8_t killer_team,
                                            std::uint8_t victim_team) {
  for (const match::Flag& f : flags) {
    if (!in_flag_zone(f, victim_at)) continue;
    if (killer_team == victim_team) return std::nullopt;
    return f.owner == victim_team ? state::kAwardDefenceKill : state::kAwardObjectiveKill;
  }
  return std::nullopt;
}

void dom_flag_kills(eng::World& world) {
  std::vector<combat::Killed> kills;
  for (const combat::Killed& k : world.read<combat::Killed>()) kills.push_back(k);
  const auto& flags = world.resource<match::Objectives>().flags;
  std::vector<state::Award> awards;
  for (const combat::Killed& k : kills) {
    // Deaths without an attacker and kills of oneself earn nothing.
    if (!k.attacker || *k.attacker == k.victim) continue;
    const auto* killer = world.get<combat::Pawn>(*k.attacker);
    const auto* victim = world.get<combat::Pawn>(k.victim);
    const auto* at = world.get<eng::Transform>(k.victim);
    // Either pawn may have been removed since the kill, and without both teams and the victim's
    // position the flag cannot be judged.
    if (!killer || !victim || !at) continue;
    if (auto kind = flag_kill_award(flags, at->translation, static_cast<std::uint8_t>(killer->team),
                                    static_cast<std::uint8_t>(victim->team)))
      awards.push_back({*k.attacker, *kind});
  }
  for (const auto& a : awards) world.send(a);
}

void dom_score_flags(eng::World& world) {
  if (!world.try_resource<DomState>() || !world.try_resource<match::MatchState>()) return;
  const float now = world.resource<eng::Time>().elapsed_secs();
  const float start = world.resource<match::MatchState>().start_time;
  // A start time other than the stored one means a new match has begun with the same flags. They
  // all turn neutral, scoring restarts five seconds from now, and this frame pays nothing. Exact
  // comparison of the floats works because the marker is a plain copy.
  if (world.resource<DomState>().match_marker != start) {
    DomState& s = world.resource_mut<DomState>();
    s.match_marker = start;
    s.next_score = now + 5.0f;
    for (match::Flag& f : world.resource_mut<match::Objectives>().flags) {
      f.capturing = match::kNone;
      f.progress = 0.0f;
      f.contested = false;
      f.owner = match::kNone;
    }
    return;
  }
  if (world.resource<match::MatchState>().outcome != match::kRunning || now < world.resource<DomState>().next_score) return;
  // Adding to the due time rather than to now keeps the rhythm: a payment due at 10 s but made at
  // 10.02 s is followed by one at 15 s. After a long stall the missed payments are made one per
  // frame: due at 5 s with the clock at 16 s, three frames in a row pay.
  world.resource_mut<DomState>().next_score += 5.0f;
  std::uint32_t allies = 0, axis = 0;
  for (const match::Flag& f : world.resource<match::Objectives>().flags) {
    // Each flag pays its owner one point per round of scoring, so two flags held for a minute
    // bring 24. Neutral flags pay nobody.
    if (f.owner == match::kAllies) ++allies;
    if (f.owner == match::kAxis) ++axis;
  }
  match::MatchState& m = world.resource_mut<match::MatchState>();
  m.allies_score += allies;
  m.axis_score += axis;
}

// Swaps a flag's model when the wanted name differs from the one last set, so set_objective_model
// is not called each frame. The names are kept as string views across frames, so
// content::dom_flag_model must return text that lives on.
void dom_flag_models(eng::World& world) {
  // The model shown follows the owner and the teams' factions.
  auto& shown = world.local<std::unordered_map<eng::Entity, std::string_view>>();
  const auto& flags = world.resource<match::Objectives>().flags;
  const auto* factions = world.try_resource<const content::TeamFactions>();
  std::vector<std::pair<eng::Entity, std::string_view>> changes;
  for (auto [e, model] : world.query<const FlagModel>()) {
    // An entity whose index lies beyond the list is skipped, for instance while the objectives
    // have been reset.
    if (model.flag >= flags.size()) continue;
    const std::string_view name = content::dom_flag_model(flags[model.flag].owner, factions);
    auto it = shown.find(e);
    if (it != shown.end() && it->second == name) continue;
    changes.emplace_back(e, name);
  }
  // Applied after the query has ended, since set_objective_model works on the whole world.
  for (auto [e, name] : changes) {
    shown[e] = name;
    set_objective_model(world, e, name);
  }
}

// Registers the systems in the order they depend on. dom_capture is chained before
// dom_score_flags, so a flag taken on a scoring frame pays its new owner, and the models come
// after both. The models carry no authority check, so they also follow the flags on a networked
// guest.
void DomPlugin::build(eng::App& app) {
  // The announcer's capture lines are queued.
  eng::needs<DomPlugin, audio::SfxPlugin>(app);
  match_exit::add_match_resources<DomState>(app);
  // The systems below send awards and read kills, so both message types are registered here first.
  app.add_message<state::Award>();
  app.add_message<combat::Killed>();
  // Ordered after the match setup because the spawn reads the match rules and copies the match's
  // start time into DomState.
  app.add_systems(eng::OnEnter(GameState::InGame), dom_spawn_objects)
      .in_set(MatchStartSet::Spawn)
      .in_set(ModeSet::Spawn)
      .after(match::MatchOrder::MatchSetup)
      .writes<match::Objectives>()
      .reads<combat::MatchRules>()
      .reads<content::Content, eng::Time, match::MatchState>()
      .writes<modes::dom::DomState>()
      .in_set(modes::dom::DomOrder::DomSpawnObjects)
          .inserts<eng::GlobalTransform, eng::InheritedVisibility, eng::Name, eng::Transform, eng::Visibility, modes::dom::FlagModel>();
  // The captures, their awards and the score are decided where the match
  // has authority: a networked guest takes the flags and the score from the
  // host's snapshots and its awards from the host's messages.
  app.add_systems(eng::Update, {dom_capture, dom_score_flags})
      .in_set(state::Step::Rules)
      .in_set(ModeSet::Play)
      .chain()
      .run_if([](const eng::World& w) { return mode_is_dom(w) && match::not_net_guest(w); })
      .reads<eng::State<state::GameState>>()
      .reads<combat::MatchRules>()
      .reads<combat::Pawn, content::TeamFactions, eng::Time, eng::Transform, modes::AnnouncerPrefixes,
             match::NetStart, movement::LocalPlayer, splitscreen::LocalSlot>()
      .writes<audio::Sfx, match::Objectives, modes::dom::DomState, match::MatchState>()
      .sends<state::Award>()
      .in_set(dom_score_flags, modes::dom::DomOrder::DomScoreFlags);
  // A kill by a flag is awarded in the frame it is made, once the frame's
  // damage is resolved.
  app.add_systems(eng::Update, dom_flag_kills)
      .in_set(state::Step::Score)
      .run_if([](const eng::World& w) { return mode_is_dom(w) && match::not_net_guest(w); })
      .reads<eng::State<state::GameState>, combat::MatchRules, combat::Pawn, eng::Transform, match::NetStart,
             match::Objectives>()
      .sends<state::Award>()
      .reads<eng::Messages<combat::Killed>>();
  // The flags' models follow the owners the capture gave them this frame.
  models::writes_model_building(app.add_systems(eng::Update, dom_flag_models)
                                    .in_set(state::Step::Rules)
                                    .in_set(ModeSet::Play)
                                    .after(dom_score_flags)
                                    .run_if(mode_is_dom)
                                    .reads<eng::State<state::GameState>>()
                                    .reads<combat::MatchRules>()
                                    .reads<content::TeamFactions, match::Objectives, modes::dom::FlagModel>())
                                    .in_set(modes::dom::DomOrder::DomFlagModels);
}

}  // namespace modes::dom
