#pragma once
// The objective modes' shared frame: the record of the current mode's
// objectives and the use flag of pawns (both in
// game/match/records/objectives.hpp), the run conditions of the modes, the
// hold that keeps planting or defusing pawns in place, the team
// announcer and the trigger boxes of map entities.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "drelk/entity/entity.hpp"
#include "engine/core/app.hpp"
#include "engine/core/entity.hpp"
#include "engine/core/world.hpp"
#include "game/match/records/objectives.hpp"
#include "game/match/records/role.hpp"

namespace audio {
struct Sfx;
}

namespace modes {

// The team announcer's voice per team (two-letter prefixes; optional
// resource, the announcer is silent without it).
struct AnnouncerPrefixes {
  std::string allies;
  std::string axis;
  const std::string& of(std::uint8_t team) const { return team == match::kAxis ? axis : allies; }
};
// Inserts the prefixes of the map's two factions at the match start (none
// when the map's content did not load).
void insert_announcer_prefixes(eng::World& world);

// Run conditions (in_match, not_net_guest and match_authority are in
// game/match/records/role.hpp).
bool mode_is_dom(const eng::World& world);
bool mode_is_sd(const eng::World& world);
bool mode_is_koth(const eng::World& world);
bool mode_is_sab(const eng::World& world);

// The modes' systems of the match's frame (Update, in the simulate phase):
// after the pawns' damage, classes, grenades and explosives of the frame,
// before the bodies are posed and the shots fired. Within it the four modes
// run in one chain, each statement after the mode before it, though only
// one of them runs in a match: they share the objectives' record, the
// sounds and the objective models' entities and assets. Spawn: the modes'
// objectives and the announcer's names set up at the match's start
// (OnEnter InGame).
enum class ModeSet : std::uint8_t { Play, Spawn };

// Planting or defusing pawns do not walk, jump or sprint this tick.
void use_blocks_movement(eng::World& world);

// A notice for one team ("bomb_taken", ...); names beginning "mp_" are
// plain sound aliases, the others announcer lines.
struct Notice {
  std::uint8_t team = match::kNone;
  std::string name;
};
// The teams the local players' pawns are on: every split-screen slot's and
// the local player's (a networked game's own pawn). The one speaker says a
// team's lines when any local player is on that team, once however many are.
struct LocalTeams {
  bool allies = false, axis = false;
  // Just `team` (none for kNone).
  static LocalTeams of(std::uint8_t team);
  bool has(std::uint8_t team) const { return team == match::kAllies ? allies : team == match::kAxis && axis; }
};
LocalTeams local_teams(const eng::World& world);

// The aliases the local teams hear, in the notices' order: each notice for a
// team present, "{prefix}_1mc_{name}" in that team's voice for announcer
// lines (only with prefixes), plain names for "mp_" sounds.
std::vector<std::string> announcer_aliases(std::span<const Notice> notices, const LocalTeams& local,
                                           const AnnouncerPrefixes* prefixes);
void play_team_announcer(std::span<const Notice> notices, const LocalTeams& local, const AnnouncerPrefixes* prefixes,
                         audio::Sfx& sfx);
// Plays announcer line `name` ("{prefix}_1mc_{name}") for `team`; nothing
// without prefixes or a team.
void play_team_line(eng::World& world, std::uint8_t team, std::string_view name);

// The map's entities and brush-model bounds (inches) for the modes' set-ups.
struct MapEntities {
  std::vector<drelk::MapEntity> entities;
  std::vector<std::pair<glm::vec3, glm::vec3>> brush_bounds;
};
MapEntities map_entities_of(const eng::World& world);

// The trigger box of an entity (metres, engine axes, corners in order): its
// brush model's bounds moved by its origin when "model" names one ("*N"),
// else a cube of `default_inches` around the origin; none without an origin.
std::optional<std::pair<glm::vec3, glm::vec3>> trigger_box(const drelk::MapEntity& e,
                                                           std::span<const std::pair<glm::vec3, glm::vec3>> brush_bounds,
                                                           float default_inches);
// Whether p lies in the box grown by 8 in horizontally and 40 in vertically.
bool in_widened_box(glm::vec3 p, glm::vec3 lo, glm::vec3 hi);
// The first character of "script_label" that is not an underscore, upper-cased.
std::optional<std::uint32_t> entity_label(const drelk::MapEntity& e);
// Inches and outside-game axes to engine metres.
glm::vec3 game_to_engine(std::array<float, 3> p);

// Update system: the domination flags a team holds into combat::SpawnFlags
// for the respawns.
void lend_spawn_flags(eng::World& world);

// The origin (engine metres) of the first entity whose "targetname" is
// `name`; none when there is no such entity or it has no origin (later
// entities of that name are not looked at).
std::optional<glm::vec3> first_named_origin(std::span<const drelk::MapEntity> entities, std::string_view name);

// Sorts objectives by label, stably, and keeps the first of each label.
template <class T>
void keep_first_of_each_label(std::vector<T>& objectives) {
  std::stable_sort(objectives.begin(), objectives.end(), [](const T& a, const T& b) { return a.label < b.label; });
  objectives.erase(std::unique(objectives.begin(), objectives.end(),
                               [](const T& a, const T& b) { return a.label == b.label; }),
                   objectives.end());
}

// The set-ups' log texts: objectives as a list of (label, point) and an
// optional point, both back in inches.
std::string objective_points_text(std::span<const match::BombSite> sites);
std::string objective_points_text(std::span<const match::Flag> flags);
std::string optional_point_text(const std::optional<glm::vec3>& point);

// Adds the four mode plugins over the shared record.
struct ModesPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace modes
