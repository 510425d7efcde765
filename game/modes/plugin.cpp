/*
 * Gives the objective modes their common helpers and wires the modes into the app. At a match's
 * start the announcer prefixes are taken from the loaded content; after that, notices are filtered
 * by the local players' teams and turned into sound aliases. Map entities go from the zone through
 * the box, origin and label helpers, which yield engine metres for the set-ups. Each frame the
 * owned flags are copied from match::Objectives into combat::SpawnFlags, and a networked guest's
 * presentation runs after the modes' own systems. Both records are created at build, because
 * systems here read them without testing for them.
 */
#include "game/clutter/order_set.hpp"
#include "game/modes/objectives.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "base/number.hpp"

#include "engine/core/plugin_needs.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "game/audio/audio.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/match_rules.hpp"
#include "game/combat/pawn.hpp"
#include "game/content/content.hpp"
#include "game/content/factions.hpp"
#include "game/explosives/explosives.hpp"
#include "game/fx/fx.hpp"
#include "game/grenades/grenades.hpp"
#include "game/loadout/loadout.hpp"
#include "game/match/match.hpp"
#include "game/match/order_set.hpp"
#include "game/modes/dom.hpp"
#include "game/modes/guest_notices.hpp"
#include "game/modes/koth.hpp"
#include "game/modes/order_set.hpp"
#include "game/modes/sab.hpp"
#include "game/modes/sd.hpp"
#include "game/movement/movement.hpp"
#include "game/netplay/netplay.hpp"
#include "game/movement/mover.hpp"
#include "game/player/local_player.hpp"
#include "game/netplay/order_set.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/match_exit/match_exit.hpp"
#include "game/netplay/records/net_role.hpp"
#include "game/state/game_state.hpp"
#include "game/state/phase.hpp"
#include "game/thirdperson/thirdperson.hpp"
#include "game/weapons/weapons.hpp"
#include "game/world/brush_models.hpp"
#include "game/state/award.hpp"

namespace modes {

// in_match is tested first, so the mode number is read only during a match. The four conditions
// compare that one number with 2, 3, 4 and 5, so at most one of them holds at a time.
bool mode_is_dom(const eng::World& world) { return match::in_match(world) && combat::match_mode(world) == 2; }
bool mode_is_sd(const eng::World& world) { return match::in_match(world) && combat::match_mode(world) == 3; }
bool mode_is_koth(const eng::World& world) { return match::in_match(world) && combat::match_mode(world) == 4; }
bool mode_is_sab(const eng::World& world) { return match::in_match(world) && combat::match_mode(world) == 5; }

// Works by overwriting the tick's input, so it has to run after the input is written and before
// the movement reads it. Other fields of MoveInput keep their values.
void use_blocks_movement(eng::World& world) {
  std::vector<eng::Entity> busy;
  for (const match::UseProgress& u : world.resource<match::Objectives>().use_progress) busy.push_back(u.pawn);
  for (eng::Entity e : busy) {
    // An entry may name a pawn that is gone or has no MoveInput. It is skipped here, because the
    // pointer from get_mut is used below without a test.
    if (!world.is_alive(e) || !world.has<movement::MoveInput>(e)) continue;
    movement::MoveInput* in = world.get_mut<movement::MoveInput>(e);
    in->forward = 0.0f;
    in->right = 0.0f;
    in->jump = false;
    in->sprint = false;
  }
}

// A value that is neither team leaves both flags false, and has() then answers false for whatever
// team it is asked about.
LocalTeams LocalTeams::of(std::uint8_t team) {
  LocalTeams t;
  t.allies = team == match::kAllies;
  t.axis = team == match::kAxis;
  return t;
}

// Both queries may meet the same pawn. The flags are only ever raised, so a second meeting changes
// nothing; with no local pawn both stay false and no notice is heard.
LocalTeams local_teams(const eng::World& world) {
  LocalTeams t;
  const auto add = [&t](const combat::Pawn& pawn) {
    const auto team = static_cast<std::uint8_t>(pawn.team);
    t.allies = t.allies || team == match::kAllies;
    t.axis = t.axis || team == match::kAxis;
  };
  for (auto [e, slot, pawn] : world.query<const splitscreen::LocalSlot, const combat::Pawn>()) add(pawn);
  for (auto [e, local, pawn] : world.query<const movement::LocalPlayer, const combat::Pawn>()) add(pawn);
  return t;
}

// With only Axis local and "xx" as its prefix, the notices {axis, "overtime"} and {allies, "mp_x"}
// give just "xx_1mc_overtime". A notice for kNone is dropped by has(). Without prefixes the
// announcer lines fall away while the "mp_" names remain.
std::vector<std::string> announcer_aliases(std::span<const Notice> notices, const LocalTeams& local,
                                           const AnnouncerPrefixes* prefixes) {
  std::vector<std::string> out;
  for (const Notice& n : notices) {
    if (!local.has(n.team)) continue;
    if (n.name.starts_with("mp_")) out.push_back(n.name);
    else if (prefixes) out.push_back(fmt::format("{}_1mc_{}", prefixes->of(n.team), n.name));
  }
  return out;
}

void play_team_announcer(std::span<const Notice> notices, const LocalTeams& local, const AnnouncerPrefixes* prefixes,
                         audio::Sfx& sfx) {
  for (const std::string& alias : announcer_aliases(notices, local, prefixes)) sfx.play(alias);
}

// Unlike play_team_announcer this does not ask whether a local player is on `team`; that is left
// to the caller. The kNone test is needed because AnnouncerPrefixes::of returns the Allies' prefix
// for every value other than kAxis.
void play_team_line(eng::World& world, std::uint8_t team, std::string_view name) {
  const auto* prefixes = world.try_resource<AnnouncerPrefixes>();
  if (prefixes && team != match::kNone)
    world.resource_mut<audio::Sfx>().play(fmt::format("{}_1mc_{}", prefixes->of(team), name));
}

MapEntities map_entities_of(const eng::World& world) {
  MapEntities out;
  const auto* content = world.try_resource<content::Content>();
  // Only the front zone is read. Without content or zones the result is empty, so a set-up finds
  // no entities instead of failing.
  if (!content || !content->zones || content->zones->empty()) return out;
  const drelk::Zone& zone = content->zones->front();
  out.entities = world::map_entities(zone);
  // The bounds keep the submodels' order, since trigger_box uses the N of "*N" as an index into
  // them; leaving one out would shift those after it.
  if (const auto* clip = world::first_asset<drelk::ClipMapAsset>(zone))
    for (const drelk::ClipSubModel& m : clip->submodels)
      out.brush_bounds.emplace_back(glm::vec3(m.mins[0], m.mins[1], m.mins[2]), glm::vec3(m.maxs[0], m.maxs[1], m.maxs[2]));
  return out;
}

// The game's z is up and becomes the engine's y, and the game's y becomes the engine's negative z.
// For example (100, 200, 40) inches gives (2.54, 1.016, -5.08) metres.
glm::vec3 game_to_engine(std::array<float, 3> p) { return {p[0] * 0.0254f, p[2] * 0.0254f, -p[1] * 0.0254f}; }

std::optional<std::pair<glm::vec3, glm::vec3>> trigger_box(const drelk::MapEntity& e,
                                                           std::span<const std::pair<glm::vec3, glm::vec3>> brush_bounds,
                                                           float default_inches) {
  const auto origin = drelk::ent_origin(e);
  if (!origin) return std::nullopt;
  const glm::vec3 o(origin->at(0), origin->at(1), origin->at(2));
  // This cube stays in force when "model" is absent, malformed or out of range. A default of 96
  // reaches 48 inches from the origin to each side.
  glm::vec3 lo = o - default_inches * 0.5f, hi = o + default_inches * 0.5f;
  if (auto model = drelk::ent_get(e, "model"); model && model->starts_with("*")) {
    std::string_view digits = std::string_view(*model).substr(1);
    if (digits.starts_with("+")) digits.remove_prefix(1);
    std::uint64_t n = 0;
    // Eighteen digits always fit in 64 bits, so an accepted number has not wrapped. "*12" and
    // "*+12" both give 12, while "*" and "*1a" are refused and keep the cube.
    bool ok = !digits.empty() && digits.size() <= 18;
    for (char c : digits) ok = ok && c >= '0' && c <= '9', n = n * 10 + static_cast<std::uint64_t>(c - '0');
    if (ok && n < brush_bounds.size()) lo = brush_bounds[n].first + o, hi = brush_bounds[n].second + o;
  }
  // The change of sign on y swaps the ends of that axis: 0 to 100 inches becomes z = 0 and z =
  // -2.54. Taking min and max again keeps the first corner the lower one, which in_widened_box
  // relies on.
  const glm::vec3 a = game_to_engine({lo.x, lo.y, lo.z}), b = game_to_engine({hi.x, hi.y, hi.z});
  return std::pair(glm::min(a, b), glm::max(a, b));
}

std::optional<glm::vec3> first_named_origin(std::span<const drelk::MapEntity> entities, std::string_view name) {
  for (const auto& e : entities) {
    const auto target = drelk::ent_get(e, "targetname");
    if (!target || *target != name) continue;
    if (const auto o = drelk::ent_origin(e)) return game_to_engine(*o);
    return std::nullopt;
  }
  return std::nullopt;
}

namespace {

std::string inches_text(glm::vec3 v) {
  // Undoes game_to_engine, so the log shows the map's own units and axis order: x, then negative
  // z, then y.
  return fmt::format("[{}, {}, {}]", base::format_shortest(v.x / 0.0254f), base::format_shortest(-v.z / 0.0254f),
                     base::format_shortest(v.y / 0.0254f));
}

template <class T>
std::string labelled_points_text(std::span<const T> objectives) {
  // Two objectives read "[('A', [x, y, z]), ('B', [x, y, z])]", and an empty span gives "[]". The
  // label is cut to one char, which suits the single characters entity_label returns.
  std::string out = "[";
  for (std::size_t i = 0; i < objectives.size(); ++i)
    out += fmt::format("{}('{}', {})", i ? ", " : "", static_cast<char>(objectives[i].label),
                       inches_text(objectives[i].position));
  return out + "]";
}

}  // namespace

std::string objective_points_text(std::span<const match::BombSite> sites) { return labelled_points_text(sites); }
std::string objective_points_text(std::span<const match::Flag> flags) { return labelled_points_text(flags); }
std::string optional_point_text(const std::optional<glm::vec3>& point) {
  return point ? fmt::format("Some({})", inches_text(*point)) : std::string("None");
}

bool in_widened_box(glm::vec3 p, glm::vec3 lo, glm::vec3 hi) {
  // The growth is in metres with y upwards and applies at both ends: a box from y = 0 to y = 2
  // takes points from -1.016 to 3.016. Points on the faces count as inside.
  const glm::vec3 grow(0.2032f, 1.016f, 0.2032f);
  const glm::vec3 a = lo - grow, b = hi + grow;
  return p.x >= a.x && p.y >= a.y && p.z >= a.z && p.x <= b.x && p.y <= b.y && p.z <= b.z;
}

std::optional<std::uint32_t> entity_label(const drelk::MapEntity& e) {
  const auto label = drelk::ent_get(e, "script_label");
  if (!label) return std::nullopt;
  // "_a" gives 'A', while an empty or all-underscore label gives none. The cast through unsigned
  // char keeps a byte above 127 from turning into a huge number when char is signed.
  for (char c : *label) {
    if (c == '_') continue;
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return static_cast<std::uint32_t>(static_cast<unsigned char>(c));
  }
  return std::nullopt;
}

void insert_announcer_prefixes(eng::World& world) {
  const auto* content = world.try_resource<content::Content>();
  // Without content the resource stays absent, which is why its readers fetch it with try_resource
  // and accept null.
  if (!content) return;
  const content::TeamFactions f = content::team_factions(*content);
  world.insert_resource(AnnouncerPrefixes{std::string(f.allies_prefix), std::string(f.axis_prefix)});
}

void lend_spawn_flags(eng::World& world) {
  // Flags owned by neither team are left out. The list follows the order of the flags, so the
  // comparison below also sees a change of order; the resource is taken for writing only when
  // something differs.
  std::vector<combat::HeldFlag> held;
  for (const match::Flag& f : world.resource<match::Objectives>().flags)
    if (f.owner == match::kAllies || f.owner == match::kAxis)
      held.push_back({f.position, f.owner == match::kAxis ? combat::Team::Axis : combat::Team::Allies});
  if (world.resource<combat::SpawnFlags>().held != held) world.resource_mut<combat::SpawnFlags>().held = std::move(held);
}

void ModesPlugin::build(eng::App& app) {
  // A guest's objective notices queue their sounds and announcer lines.
  eng::needs<ModesPlugin, audio::SfxPlugin>(app);
  app.init_resource<match::Objectives>();
  app.add_message<state::Award>();
  match_exit::add_match_resources<AnnouncerPrefixes>(app);
  app.add_systems(eng::OnEnter(GameState::InGame), insert_announcer_prefixes)
      .in_set(MatchStartSet::Spawn)
      .in_set(ModeSet::Spawn)
      .after(clutter::ClutterOrder::SpawnClutter)
      .reads<content::Content>()
      .writes<modes::AnnouncerPrefixes>()
      .in_set(modes::ModesOrder::InsertAnnouncerPrefixes);
  // The objectives are judged on the frame's respawns and classes, and what
  // they move or show (held pawns, the objective models) is in place before
  // the bodies are posed, the shots fired and the host keeps the frame's
  // poses (the host's and the campaign's statements say so); the shots,
  // grenades and explosives follow.
  app.configure_sets(eng::Update, {ModeSet::Play})
      .in_set(state::Step::Rules)
      .after(grenades::GrenadeSet::Throw);
  app.add_plugin<sd::SdPlugin>();
  app.add_plugin<dom::DomPlugin>();
  app.add_plugin<sab::SabPlugin>();
  app.add_plugin<koth::KothPlugin>();
  // A networked guest hears the changes the host's snapshots bring, after
  // the frame's modes (which decide nothing there) and once the host's word
  // on the pawns (their teams, who is dead) is in place.
  app.add_systems(eng::Update, guest_objective_presentation)
      .in_set(state::Step::Rules)
      .after(netplay::NetplayOrder::GuestCoverSync)
      .after(sd::SdOrder::SdRounds)
      .after(sab::SabOrder::SabRounds)
      .after(dom::DomOrder::DomScoreFlags)
      .after(koth::KothOrder::KothRespawnHold)
      .run_if(guest_objective_presentation_runs)
      .reads<eng::State<state::GameState>>()
      .reads<combat::MatchRules, match::NetStart>()
      .reads<movement::Dead, combat::Pawn, eng::Time, eng::Transform, modes::AnnouncerPrefixes, match::Objectives,
             netplay::GuestState, movement::LocalPlayer, splitscreen::LocalSlot>()
      .writes<audio::Sfx, fx::FxState>();
  // A domination respawn weighs the flags held at its time: last frame's
  // holders, copied for it before the combat chain runs.
  app.init_resource<combat::SpawnFlags>();
  // There is no run condition, so this also runs in the other modes, where a record without flags
  // empties SpawnFlags and no holders linger from an earlier match.
  app.add_systems(eng::Update, lend_spawn_flags)
      .in_set(state::Step::Script)
      .reads<match::Objectives>()
      .writes<combat::SpawnFlags>();
}

}  // namespace modes
