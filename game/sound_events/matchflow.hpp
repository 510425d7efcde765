#pragma once
// The match's background and voice: the map's ambient track named by its
// level script, the ambient emitters of its effects script, and the
// announcer's decisions (lead changes, time running out, the countdown).
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/app.hpp"
#include "engine/core/world.hpp"

namespace drelk {
struct ZoneAsset;
}

namespace sound_events::matchflow {

struct AmbientEmitter {
  std::array<float, 3> origin{};  // the outside game's coordinates, inches, z up
  std::string alias;
  friend bool operator==(const AmbientEmitter&, const AmbientEmitter&) = default;
};

struct Ambience {
  std::optional<std::vector<AmbientEmitter>> emitters;
  bool started = false;
};

// The entity carrying the map's ambient track; and the placed emitters of
// this match (both go when the match is left).
struct AmbientTrack {};
struct AmbientEmitterSound {};

// The raw file's text when its name is `wanted` (ASCII case ignored).
std::optional<std::string> raw_file_text(const drelk::ZoneAsset& asset, std::string_view wanted);
// The alias of the first ambientPlay("...") of the text.
std::optional<std::string> ambient_alias_in(std::string_view text);
std::optional<std::string> level_script_ambient_alias(const drelk::ZoneAsset& asset, std::string_view wanted);
std::optional<AmbientEmitter> parse_ambient_emitter(std::string_view block);
// Every emitter of an effects script (split at "ent = ").
std::vector<AmbientEmitter> parse_ambient_emitters(std::string_view text);

// Announcer decisions; the state lives as long as the app.
enum class Lead : std::uint8_t { Ahead, Level, Behind };
struct LeadState {
  std::optional<Lead> remembered;
  float last_call = 0.0f;
};
// The word to call ("lead_taken", "tied", "lead_lost") or none.
std::optional<std::string_view> lead_call(LeadState& state, int own_score, int other_score, bool decided, float now);

struct TimeState {
  float previous = 0.0f;
};
struct TimeCalls {
  bool running_out_winning = false;
  bool countdown = false;
};
TimeCalls time_calls(TimeState& state, float time_limit, float elapsed_in_match, bool winning, bool hardcore,
                     bool decided);

// The mode's word in the announcer's lines ("team_deathmtch", "freeforall",
// "domination", "searchdestroy", "headquarters", "sabotage").
std::string_view mode_word(std::uint8_t mode);

// What the local player hears when a match is decided: the lines to push, in order.
std::vector<std::string> match_end_lines(std::string_view prefix, std::string_view name, bool tie, bool won);

// Whether a team mate's kill near a local player is called out ("enemy
// down"), about one kill in three. Drawn from the kill itself (its two pawns
// and the match time), not from a thread's unseeded source: a seeded match
// says the same call-outs in every run.
bool enemy_down_called(eng::Entity attacker, eng::Entity victim, float now);

void spawn_music(eng::World& world);
void lead_announcer(eng::World& world);
void time_announcer(eng::World& world);
void match_end_sounds(eng::World& world);
void enemy_down_callouts(eng::World& world);

void reset_ambience(eng::World& world);
void despawn_ambient_sounds(eng::World& world);
void start_ambient_track(eng::World& world);
void spawn_ambient_emitters(eng::World& world);

}  // namespace sound_events::matchflow
