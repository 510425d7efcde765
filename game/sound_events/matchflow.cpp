/*
 * Turns match state, kills and map scripts into sound requests on audio::Sfx. The music and
 * announcer systems get one speaker per locally played team from inputs(), and the announcers hand
 * scores and times to plain decision functions such as lead_call and time_calls, which need no
 * world. What was last announced lives in system-local state, so a line answers a change rather
 * than repeating each frame. The ambience systems search the loaded zones for scripts named after
 * the current map, and track their progress in the Ambience resource, which is renewed on entering
 * InGame. register_matchflow fixes when all of this runs within a frame.
 */
#include "game/sound_events/matchflow.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

#include <glm/geometric.hpp>

#include "base/number.hpp"
#include "base/random.hpp"
#include "drelk/zone/zone.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/log.hpp"
#include "engine/core/schedule.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "game/audio/audio.hpp"
#include "game/audio/bank.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/dead.hpp"
#include "game/combat/match_rules.hpp"
#include "game/combat/pawn.hpp"
#include "game/content/content.hpp"
#include "game/content/factions.hpp"
#include "game/loadout/loadout.hpp"
#include "game/match/match.hpp"
#include "game/match/records/match_state.hpp"
#include "game/player/local_player.hpp"
#include "game/settings_engine/apply_set.hpp"
#include "game/sound_events/order_set.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/state/current_map.hpp"
#include "game/state/game_state.hpp"
#include "game/state/phase.hpp"
#include "game/wardrobe/dress_set.hpp"
#include "nimbra/modern_water/water_set.hpp"

namespace sound_events::matchflow {

namespace {
bool iequals(std::string_view a, std::string_view b) { return audio::bank::lower_ascii(a) == audio::bank::lower_ascii(b); }

std::string lossy_utf8(const std::vector<std::uint8_t>& bytes) {
  // Invalid sequences become U+FFFD.
  std::string out;
  std::size_t i = 0, n = bytes.size();
  while (i < n) {
    std::uint8_t c = bytes[i];
    // The lead byte's top bits give the sequence length: 0xE2 >> 4 is 14, so three bytes.
    // Continuation bytes (0x80 to 0xBF) and bytes from 0xF8 up match no case and get 0, which
    // marks them invalid.
    std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    // The bounds test comes first because the checks below read up to bytes[i + len - 1]; a
    // sequence cut off by the end of the input fails here.
    bool ok = len && i + len <= n;
    for (std::size_t k = 1; ok && k < len; ++k) ok = (bytes[i + k] & 0xC0) == 0x80;
    // 0xC0 and 0xC1 could only spell values below 0x80, which must be written as one byte.
    if (ok && len == 2) ok = c >= 0xC2;
    if (ok && len == 3) {
      std::uint32_t cp = ((c & 0xF) << 12) | ((bytes[i + 1] & 0x3F) << 6) | (bytes[i + 2] & 0x3F);
      // Refuses values that fit in two bytes, and the surrogate range, which is not valid in
      // UTF-8.
      ok = cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF);
    }
    if (ok && len == 4) {
      std::uint32_t cp = ((c & 7) << 18) | ((bytes[i + 1] & 0x3F) << 12) | ((bytes[i + 2] & 0x3F) << 6) | (bytes[i + 3] & 0x3F);
      // Below 0x10000 three bytes would do, and 0x10FFFF is the last Unicode code point.
      ok = cp >= 0x10000 && cp <= 0x10FFFF;
    }
    if (ok) {
      out.append(reinterpret_cast<const char*>(bytes.data() + i), len);
      i += len;
    } else {
      out += "\xEF\xBF\xBD";
      // Steps over one byte, not the whole claimed length, so good text after a broken sequence
      // survives: E2 82 41 becomes two U+FFFD and then "A".
      ++i;
    }
  }
  return out;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Returns the text between the first marker and the next end character, or up to the end of the
// text when that character is missing. A missing marker and an empty value both give an empty
// view, so a caller that must tell them apart has to look for the marker itself. The result points
// into text and must not outlive it.
std::string_view after_until(std::string_view text, std::string_view marker, char end) {
  auto at = text.find(marker);
  if (at == std::string_view::npos) return {};
  std::string_view rest = text.substr(at + marker.size());
  auto stop = rest.find(end);
  return stop == std::string_view::npos ? rest : rest.substr(0, stop);
}
}  // namespace

// Gives nullopt for another kind of asset or another name, compared without regard to ASCII case.
// A matching file with no bytes gives an empty string instead, which still ends a caller's search
// through the zones.
std::optional<std::string> raw_file_text(const drelk::ZoneAsset& asset, std::string_view wanted) {
  const auto* raw = std::get_if<drelk::RawFileAsset>(&asset.value);
  if (!raw || !iequals(raw->name, wanted)) return std::nullopt;
  return lossy_utf8(raw->bytes);
}

// Takes the first quoted string after the first "ambientPlay(": for ambientPlay("wind", 2) that is
// wind. With no closing quote the rest of the text is taken.
std::optional<std::string> ambient_alias_in(std::string_view text) {
  auto at = text.find("ambientPlay(");
  if (at == std::string_view::npos) return std::nullopt;
  auto q = text.find('"', at);
  if (q == std::string_view::npos) return std::nullopt;
  std::string_view rest = text.substr(q + 1);
  auto end = rest.find('"');
  return std::string(end == std::string_view::npos ? rest : rest.substr(0, end));
}

// Nullopt means either that the asset is not the wanted file or that the file holds no such call.
// start_ambient_track treats both alike and goes on to the next asset.
std::optional<std::string> level_script_ambient_alias(const drelk::ZoneAsset& asset, std::string_view wanted) {
  auto text = raw_file_text(asset, wanted);
  return text ? ambient_alias_in(*text) : std::nullopt;
}

// Reads one entity block of a createfx script. The two markers are matched to the letter, spaces
// included, so a block written with other spacing yields nothing. An emitter comes back only with
// exactly three numbers and a non-empty alias.
std::optional<AmbientEmitter> parse_ambient_emitter(std::string_view block) {
  constexpr std::string_view kOrigin = "\"origin\" ] = (";
  constexpr std::string_view kAlias = "\"soundalias\" ] = \"";
  if (block.find(kOrigin) == std::string_view::npos || block.find(kAlias) == std::string_view::npos) return std::nullopt;
  std::string_view nums = after_until(block, kOrigin, ')');
  std::vector<float> values;
  while (true) {
    auto comma = nums.find(',');
    // For the last number comma is npos, and substr(0, npos) takes all that is left. Trimming is
    // needed because a list such as "1, 2, 3" leaves a space in front of the later pieces.
    std::string_view piece = trim(nums.substr(0, comma));
    auto v = base::parse_f32(piece);
    if (!v) return std::nullopt;
    values.push_back(*v);
    if (comma == std::string_view::npos) break;
    nums.remove_prefix(comma + 1);
  }
  if (values.size() != 3) return std::nullopt;
  std::string_view alias = after_until(block, kAlias, '"');
  if (alias.empty()) return std::nullopt;
  return AmbientEmitter{{values[0], values[1], values[2]}, std::string(alias)};
}

// Cuts the text at each "ent = " and parses the stretch up to the next one, so an origin cannot be
// paired with the alias of another entity. Text before the first marker is ignored, and a block
// that does not parse is passed over without ending the scan.
std::vector<AmbientEmitter> parse_ambient_emitters(std::string_view text) {
  std::vector<AmbientEmitter> out;
  constexpr std::string_view kEnt = "ent = ";
  auto at = text.find(kEnt);
  while (at != std::string_view::npos) {
    std::size_t start = at + kEnt.size();
    auto next = text.find(kEnt, start);
    if (auto e = parse_ambient_emitter(text.substr(start, next == std::string_view::npos ? std::string_view::npos : next - start)))
      out.push_back(std::move(*e));
    at = next;
  }
  return out;
}

// Compares the present lead with the one remembered from the previous call and names the line to
// speak, if any. The first call has nothing to compare with and just records the lead.
std::optional<std::string_view> lead_call(LeadState& state, int own, int other, bool decided, float now) {
  Lead lead = own > other ? Lead::Ahead : own == other ? Lead::Level : Lead::Behind;
  std::optional<std::string_view> call;
  // A change within 8 seconds of the last spoken call is dropped, not postponed: after a call at
  // 100, a change at 105 stays silent, and is remembered below, so nothing is said about it at 109
  // either.
  if (!decided && state.remembered && *state.remembered != lead && now - state.last_call > 8.0f) {
    if (lead == Lead::Ahead) call = "lead_taken";
    else if (*state.remembered == Lead::Ahead) call = lead == Lead::Level ? "tied" : "lead_lost";
    if (call) state.last_call = now;
  }
  // Stored even when nothing is said or the match is decided, so that an old change is not
  // announced late.
  state.remembered = lead;
  return call;
}

// Finds the moments at which the clock passes a mark by comparing the time left with that of the
// previous call, so it has to be run regularly with the same state.
TimeCalls time_calls(TimeState& state, float time_limit, float elapsed, bool winning, bool hardcore, bool decided) {
  float remaining = std::max(0.0f, time_limit - elapsed);
  TimeCalls out;
  // When the time left has grown, as with a new match, nothing is called and the new value is just
  // stored.
  if (!decided && remaining < state.previous) {
    // True for the single step that crosses 60, for instance 60.01 to 59.99. Whether the team is
    // winning counts at that step; taking the lead at 40 seconds brings no call.
    if (state.previous > 60.0f && remaining <= 60.0f && winning && !hardcore) out.running_out_winning = true;
    // One tick per whole second: 10.02 to 9.98 lowers the ceiling from 11 to 10 and ticks, 9.98 to
    // 9.50 keeps it at 10 and does not. The last tick comes on reaching 0. A slow frame that
    // passes several seconds gives one tick.
    if (remaining <= 10.0f && std::ceil(remaining) < std::ceil(state.previous)) out.countdown = true;
  }
  state.previous = remaining;
  return out;
}


// The word becomes part of the sound name built in spawn_music, so changing its spelling asks for
// a different sound. Modes 0 and 6 share a word, and a mode of 7 or more falls back to that of
// mode 0.
std::string_view mode_word(std::uint8_t mode) {
  static constexpr std::string_view kWords[7] = {"team_deathmtch", "freeforall",   "domination",    "searchdestroy",
                                                 "headquarters",   "sabotage",     "team_deathmtch"};
  return mode < 7 ? kWords[mode] : kWords[0];
}

// Tie is tested before won, so it wins if both are set. A draw has a voice line alone, while
// victory and defeat add a second sound, of which the victory one depends on the faction: prefix
// "aa" and name "bb" give "mp_victory_bb" and "aa_1mc_mission_success".
std::vector<std::string> match_end_lines(std::string_view prefix, std::string_view name, bool tie, bool won) {
  const std::string p(prefix);
  if (tie) return {p + "_1mc_draw"};
  if (won) return {"mp_victory_" + std::string(name), p + "_1mc_mission_success"};
  return {"mp_defeat", p + "_1mc_mission_fail"};
}

namespace {

// The team record of a team: the first for Allies, the second for any other.
struct TeamVoice {
  // Views that own nothing; the callers build their sound names from them at once.
  std::string_view prefix, name;
};
TeamVoice team_voice(const content::TeamFactions& f, match::Team team) {
  return team == match::Team::Allies ? TeamVoice{f.allies_prefix, f.allies_key} : TeamVoice{f.axis_prefix, f.axis_key};
}

// The local players' pawns: the local player's, then the split-screen
// slots' in slot order, each once.
std::vector<eng::Entity> local_pawns(const eng::World& world) {
  std::vector<eng::Entity> out;
  for (auto [e] : world.query<>(eng::With<movement::LocalPlayer, combat::Pawn>{})) out.push_back(e);
  std::vector<std::pair<std::uint64_t, eng::Entity>> slots;
  for (auto [e, slot, pawn] : world.query<const splitscreen::LocalSlot, const combat::Pawn>())
    slots.emplace_back(slot.slot, e);
  std::sort(slots.begin(), slots.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [slot, e] : slots)
    if (std::find(out.begin(), out.end(), e) == out.end()) out.push_back(e);
  return out;
}

// The match flow's voice speaks for each team a local player is on (one
// speaker: split-screen players on one team hear a line once): one speaker
// per team, Allies first, with the first of its local pawns that `in_play`
// accepts (any when none does).
struct Inputs {
  // Pointers into the world's resources and components, meant for use within the system run that
  // asked for them. factions may be null when inputs() was called with need_factions false.
  const content::TeamFactions* factions = nullptr;
  const match::MatchState* match = nullptr;
  eng::Entity pawn{};
  const combat::Pawn* own = nullptr;
};
// Empty without a MatchState, or without factions when they are needed. time_announcer passes
// false because its sounds have no faction prefix.
std::vector<Inputs> inputs(const eng::World& world, bool need_factions = true,
                           bool (*in_play)(const eng::World&, eng::Entity) = nullptr) {
  std::vector<Inputs> out;
  const auto* factions = world.try_resource<const content::TeamFactions>();
  const auto* match = world.try_resource<const match::MatchState>();
  if ((need_factions && !factions) || !match) return out;
  const std::vector<eng::Entity> pawns = local_pawns(world);
  for (const match::Team team : {match::Team::Allies, match::Team::Axis}) {
    std::optional<Inputs> chosen;
    for (eng::Entity e : pawns) {
      // Needs no null check, since local_pawns lists entities that were found by their Pawn.
      const auto* own = world.get<const combat::Pawn>(e);
      if (own->team != team) continue;
      const bool playing = !in_play || in_play(world, e);
      // The first pawn of the team is held as a fallback and replaced by the first one in play.
      // With pawns A and B out of play and C in play, A is chosen, B is passed over, and C
      // replaces A and ends the search. Without an in_play test the first pawn is taken.
      if (!chosen || playing) chosen = Inputs{factions, match, e, own};
      if (playing) break;
    }
    if (chosen) out.push_back(*chosen);
  }
  return out;
}

// Index into the per-team state arrays; it must keep the same order wherever those arrays are
// used.
std::size_t team_index(match::Team team) { return team == match::Team::Allies ? 0 : 1; }

std::pair<std::uint32_t, std::uint32_t> own_and_other(const match::MatchState& m, match::Team team) {
  return team == match::Team::Allies ? std::pair{m.allies_score, m.axis_score} : std::pair{m.axis_score, m.allies_score};
}

float now_of(const eng::World& world) { return world.resource<const eng::Time>().elapsed_secs(); }

struct SpawnMusicState {
  // The start time of the match last announced to that team, empty until the first announcement.
  std::array<std::optional<float>, 2> announced_start;  // per team, Allies first
};
struct MatchEndState {
  // Set once the result has been announced, cleared while a match is running.
  bool announced = false;
};
struct CalloutState {
  float last_call = 0.0f;
};

}  // namespace

// Plays the spawn music and mode name once per team and match. The match is told apart by its
// start time, so a respawn in the same match stays silent, while a player who changes team hears
// the new team's music if it has not yet played.
void spawn_music(eng::World& world) {
  const auto in_play = [](const eng::World& w, eng::Entity e) {
    return !w.has<movement::Dead>(e) && !w.has<player::AwaitingClass>(e);
  };
  auto& st = world.local<SpawnMusicState>();
  for (const Inputs& in : inputs(world, true, in_play)) {
    // inputs() may fall back to a pawn that is dead or still choosing a class, so the test is
    // repeated here. The start time is not recorded in that case, and a later frame tries again.
    if (!in_play(world, in.pawn)) continue;
    std::optional<float>& announced = st.announced_start[team_index(in.own->team)];
    if (announced == in.match->start_time) continue;
    announced = in.match->start_time;
    const TeamVoice v = team_voice(*in.factions, in.own->team);
    auto& sfx = world.resource_mut<audio::Sfx>();
    sfx.play("mp_spawn_" + std::string(v.name));
    sfx.play_after(std::string(v.prefix) + "_1mc_" + std::string(mode_word(in.match->mode)), std::nullopt,
                   now_of(world), 1.5f);
  }
}

// Keeps one LeadState per team, because with split-screen players on both sides the same score
// change means the opposite for each and one shared state would flip between them.
void lead_announcer(eng::World& world) {
  auto& st = world.local<std::array<LeadState, 2>>();
  for (const Inputs& in : inputs(world)) {
    const auto [own, other] = own_and_other(*in.match, in.own->team);
    const bool decided = in.match->outcome != match::kRunning;
    auto call =
        lead_call(st[team_index(in.own->team)], static_cast<int>(own), static_cast<int>(other), decided, now_of(world));
    if (call)
      world.resource_mut<audio::Sfx>().play(std::string(team_voice(*in.factions, in.own->team).prefix) + "_1mc_" +
                                     std::string(*call));
  }
}

// One TimeState serves all speakers, so the clock is judged once per frame and a tick is not
// doubled for a second team. Without speakers the state keeps its last value.
void time_announcer(eng::World& world) {
  const std::vector<Inputs> speakers = inputs(world, false);
  if (speakers.empty()) return;
  auto& st = world.local<TimeState>();
  // The clock's calls are the same for every team; "winning" when a local
  // player's team is ahead.
  bool winning = false;
  for (const Inputs& in : speakers) {
    const auto [own, other] = own_and_other(*in.match, in.own->team);
    winning = winning || own > other;
  }
  const match::MatchState& m = *speakers.front().match;
  // A match without a time limit counts as 0 seconds left.
  const float limit = std::isfinite(m.time_limit) ? m.time_limit : 0.0f;
  const TimeCalls calls = time_calls(st, limit, now_of(world) - m.start_time, winning, combat::match_hardcore(world),
                                     m.outcome != match::kRunning);
  auto& sfx = world.resource_mut<audio::Sfx>();
  if (calls.running_out_winning) sfx.play("mp_time_running_out_winning");
  if (calls.countdown) sfx.play("ui_mp_timer_countdown");
}

void match_end_sounds(eng::World& world) {
  const std::vector<Inputs> speakers = inputs(world);
  // Leaves before announced is set, so a result can still be announced once a local pawn turns up.
  if (speakers.empty()) return;
  auto& st = world.local<MatchEndState>();
  const match::MatchState& m = *speakers.front().match;
  // A running match re-arms the announcement for its own end.
  if (m.outcome == match::kRunning) {
    st.announced = false;
    return;
  }
  if (st.announced) return;
  for (const Inputs& in : speakers) {
    bool tie = false, won = false;
    // In free-for-all the result hangs on the winner's name, and having no winner is a tie.
    // Otherwise outcome holds the number of the winning team, or kNoTeam for a tie, so speakers on
    // opposite teams get different lines.
    if (m.mode == match::kFreeForAll) {
      tie = !m.winner;
      won = m.winner && *m.winner == in.own->name;
    } else {
      tie = m.outcome == match::kNoTeam;
      won = m.outcome == static_cast<std::uint8_t>(in.own->team);
    }
    const TeamVoice v = team_voice(*in.factions, in.own->team);
    auto& sfx = world.resource_mut<audio::Sfx>();
    for (const std::string& line : match_end_lines(v.prefix, v.name, tie, won)) sfx.play(line);
  }
  st.announced = true;
}

// Decides by a repeatable draw, with a chance of about 35 in 100: the seed comes from the two
// entities and the exact time, so the same kill gives the same answer. Multiplying the attacker's
// bits keeps the seed from being the same when the two entities swap roles.
bool enemy_down_called(eng::Entity attacker, eng::Entity victim, float now) {
  base::ChaCha12Rng draw(victim.to_bits() ^ (attacker.to_bits() * 0x9E3779B97F4A7C15ull) ^
                         (std::uint64_t(std::bit_cast<std::uint32_t>(now)) << 17));
  return draw.uniform_float() < 0.35f;
}

// Lets a team mate's kill be called out when it happens near a local player, at most once in a
// little over 6 seconds. The distance is taken from the killer, not the victim.
void enemy_down_callouts(eng::World& world) {
  auto killed_range = world.read<combat::Killed>();
  std::vector<combat::Killed> killed(killed_range.begin(), killed_range.end());
  const auto* factions = world.try_resource<const content::TeamFactions>();
  const std::vector<eng::Entity> pawns = local_pawns(world);
  if (!factions || pawns.empty()) return;
  auto& st = world.local<CalloutState>();
  const float now = now_of(world);
  // A team mate of a local player (not that player) killing near him.
  const auto near_a_mate = [&](eng::Entity attacker, const combat::Pawn& killer, glm::vec3 at) {
    for (eng::Entity e : pawns) {
      const auto* own = world.get<const combat::Pawn>(e);
      const auto* own_tf = world.get<const eng::Transform>(e);
      if (e != attacker && own_tf && own->team == killer.team && glm::distance(at, own_tf->translation) < 38.1f)
        return true;
    }
    return false;
  };
  for (const combat::Killed& k : killed) {
    // Passes over deaths without an attacker, self-inflicted ones, and attackers that no longer
    // exist, whose components could not be read.
    if (!k.attacker || *k.attacker == k.victim || !world.is_alive(*k.attacker)) continue;
    const auto* killer = world.get<const combat::Pawn>(*k.attacker);
    const auto* tf = world.get<const eng::Transform>(*k.attacker);
    // The pause is shared by all local players. After a call for one kill, now - last_call is 0
    // for the others of the same frame, so they are skipped.
    if (!killer || !tf || !near_a_mate(*k.attacker, *killer, tf->translation) || now - st.last_call <= 6.0f) continue;
    // A failed draw does not touch last_call, so the next kill gets a draw of its own.
    if (!enemy_down_called(*k.attacker, k.victim, now)) continue;
    st.last_call = now;
    world.resource_mut<audio::Sfx>().play_after(std::string(team_voice(*factions, killer->team).prefix) + "_mp_stm_enemydown",
                                         tf->translation, now, 0.6f);
  }
}

// Puts started and emitters back to their defaults, so both ambience systems search again for the
// new map.
void reset_ambience(eng::World& world) { world.resource_mut<Ambience>() = Ambience{}; }

void despawn_ambient_sounds(eng::World& world) {
  auto cmd = world.commands();
  for (auto [e] : world.query<>(eng::With<AmbientTrack>{})) cmd.despawn(e);
  for (auto [e] : world.query<>(eng::With<AmbientEmitterSound>{})) cmd.despawn(e);
}

// Runs each frame until started is set, which happens once the track is requested or once the
// search finds no alias. Until then a missing Content or sound bank entry just means another try.
void start_ambient_track(eng::World& world) {
  const auto* loaded = world.try_resource<const content::Content>();
  if (!loaded || world.resource<const Ambience>().started) return;
  std::string wanted = "maps/mp/" + state::current_map_name() + ".lsc";
  std::optional<std::string> alias;
  for (std::size_t z = 0; z < loaded->zone_count(); ++z) {
    // The assignment inside the condition keeps the alias found. The break leaves the inner loop
    // alone, hence the second test after it.
    for (const auto& asset : loaded->zone(z).assets)
      if ((alias = level_script_ambient_alias(asset, wanted))) break;
    if (alias) break;
  }
  if (!alias) {
    world.resource_mut<Ambience>().started = true;
    return;
  }
  const auto* b = world.try_resource<const audio::bank::SoundBank>();
  if (!b || !audio::bank::sound_bank_lookup(*b, *alias)) return;  // tried again next frame
  auto cmd = world.commands();
  // The entity is spawned first because the request carries its id; the AmbientTrack marker lets
  // despawn_ambient_sounds find it later.
  eng::Entity track = cmd.spawn(eng::Name{"ambient track"}, AmbientTrack{}, eng::Transform{}).id();
  world.resource_mut<audio::Sfx>().requests.push_back({*alias, std::nullopt, track, 1.0f, 1.0f, true});
  world.resource_mut<Ambience>().started = true;
}

// Works in two stages: the script is parsed once into Ambience::emitters, then each emitter is
// spawned as soon as the sound bank knows its alias. Emitters still waiting stay in the list for
// the next frame.
void spawn_ambient_emitters(eng::World& world) {
  const auto* loaded = world.try_resource<const content::Content>();
  if (!loaded) return;
  if (!world.resource<const Ambience>().emitters) {
    std::string wanted = "maps/createfx/" + state::current_map_name() + "_fx.lsc";
    std::optional<std::string> text;
    for (std::size_t z = 0; z < loaded->zone_count(); ++z) {
      for (const auto& asset : loaded->zone(z).assets)
        if ((text = raw_file_text(asset, wanted))) break;
      if (text) break;
    }
    auto list = text ? parse_ambient_emitters(*text) : std::vector<AmbientEmitter>{};
    if (!list.empty()) eng::log::info("audio: {} ambient emitters", list.size());
    // Stored even when empty, so a map without the file is not searched for again each frame.
    world.resource_mut<Ambience>().emitters = std::move(list);
  }
  const auto* b = world.try_resource<const audio::bank::SoundBank>();
  if (!b) return;
  // Holds a value here, since the block above fills it when it is empty.
  auto& emitters = *world.resource_mut<Ambience>().emitters;
  bool showcase = state::showcase_preset() != 0;
  auto cmd = world.commands();
  std::vector<AmbientEmitter> keep;
  for (AmbientEmitter& em : emitters) {
    if (!audio::bank::sound_bank_lookup(*b, em.alias)) {
      keep.push_back(std::move(em));
      continue;
    }
    // Under a showcase preset these emitters are dropped for good: they are neither spawned nor
    // put in keep.
    if (showcase && audio::bank::lower_ascii(em.alias).starts_with("emt_rain_")) continue;
    constexpr float kInch = 0.0254f;
    // Scales inches to metres and turns the script's z-up axes into y-up ones: x stays, z becomes
    // y, and y becomes -z. An origin of (100, 200, 50) lands at (2.54, 1.27, -5.08).
    glm::vec3 at{em.origin[0] * kInch, em.origin[2] * kInch, -em.origin[1] * kInch};
    eng::Entity e =
        cmd.spawn(eng::Name{"emitter " + em.alias}, AmbientEmitterSound{}, eng::Transform::from_translation(at)).id();
    world.resource_mut<audio::Sfx>().requests.push_back({em.alias, std::nullopt, e, 1.0f, 1.0f, false});
  }
  // Replacing the list removes the emitters already handled; otherwise they would be spawned again
  // next frame.
  emitters = std::move(keep);
}

}  // namespace sound_events::matchflow

namespace sound_events {
namespace {
// The match's music and calls close the frame's effects: they read the
// pawns' places once the frame's effects, pickups and killcam have moved
// them, and hear the frame's kills.
enum class MatchCalls : std::uint8_t { Calls };
}  // namespace

void register_matchflow(eng::App& app) {
  using namespace matchflow;
  // The ambience systems fetch this resource without testing for it, so it has to exist before
  // they run.
  app.init_resource<Ambience>();
  app.add_systems(eng::OnEnter(GameState::InGame), reset_ambience).writes<Ambience>();
  app.add_systems(eng::OnExit(GameState::InGame), despawn_ambient_sounds);
  // The ambience reads the match's content before the wardrobe adds the
  // frame's ready zones to it, and places its emitters before the water's
  // copies are spawned and placed and spawns them with their names before
  // the settings' appliers look the cameras and lights up by name, as it
  // ran.
  app.add_systems(eng::Update, {start_ambient_track, spawn_ambient_emitters})
      .chain()
      .in_set(state::Step::Menus)
      .run_if(eng::in_state(GameState::InGame))
      .reads<audio::bank::SoundBank, content::Content, eng::State<state::GameState>>()
      .writes<audio::Sfx, Ambience>()
      .in_set(start_ambient_track, sound_events::matchflow::MatchflowOrder::StartAmbientTrack)
          .inserts<AmbientEmitterSound, AmbientTrack, eng::GlobalTransform, eng::Name, eng::Transform>();
  app.add_message<combat::Killed>();
  // The music, the announcers and the callouts of the frame's kills, once
  // the frame's shots and their kills are made, so a kill is called in the
  // frame of its shot.
  app.configure_sets(eng::Update, {MatchCalls::Calls}).last_in(state::Step::Effects);
  // The chain gives the five systems a fixed order, so sounds asked for in the same frame reach
  // Sfx in the same sequence: music, lead, clock, result, then kills.
  app.add_systems(eng::Update, {spawn_music, lead_announcer, time_announcer, match_end_sounds, enemy_down_callouts})
      .chain()
      .in_set(MatchCalls::Calls)
      .run_if(eng::in_state(GameState::InGame))
      .reads<combat::MatchRules>()
      .reads<combat::Pawn, content::TeamFactions, eng::State<state::GameState>, eng::Time, eng::Transform,
             splitscreen::LocalSlot, match::MatchState>()
      .writes<audio::Sfx>()
      .reads<eng::Messages<combat::Killed>>();
}
}  // namespace sound_events
