#pragma once
// Personas: bots modelled on rows of an embedded table of player traits. The
// table is comma-separated text compiled into the program and parsed once;
// a draw picks a row weighted towards a target skill and jitters its
// statistics into a `Persona`.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/random.hpp"
#include "game/bots/bot.hpp"
#include "game/bots/rng.hpp"

namespace bots::persona {

struct TraitsRow {
  std::string source;                                     // the first field, untrimmed
  std::vector<std::pair<std::string, std::string>> cells;  // header name and trimmed field, header order
  // The trimmed text of a column; none when the row lacks it.
  std::optional<std::string_view> text(std::string_view column) const;
  // The column's value; none when absent or not a finite number.
  std::optional<float> number(std::string_view column) const;
};

struct TraitsTable {
  std::vector<TraitsRow> rows;
  std::vector<std::pair<std::string, float>> medians;  // per header column, header order
  float median(std::string_view column) const;          // 0 for an unknown column
};

// Parses a table text: comment ("#") and blank lines skipped wherever they
// stand, the first other line the header, every later one a row.
TraitsTable parse_traits_table(std::string_view text);

// The embedded table, parsed on first use and shared read-only.
extern const std::string_view kTraitsTableText;
const TraitsTable& persona_table();

// TARNWICK_PERSONAS as the environment holds it now: false only for exactly
// "0". An app's lobby reads it when made (bots::persona::BotLobby::personas).
bool personas_from_env();

enum class GunClass : std::uint8_t { Smg, Rifle, Lmg, Shotgun, Sniper };
GunClass gun_class_from(std::string_view text);

struct Persona {
  std::string source;
  std::string gun;
  std::string attachment;
  std::string pistol;
  std::vector<std::string> perks;
  std::int32_t rank = 0;  // 0-based rank index, 0..54
  std::int32_t prestige = 0;
  float skill = 0.5f;
  float kd = 1.0f;
  float sprint_share = 0, still_share = 0, crouch_share = 0, prone_share = 0, jumps_pm = 0, hold_p50 = 0,
        angle_hold_p50 = 0, camp_share = 0, cells_pm = 0, aggression = 0, prefire_rate = 0, first_shot_p50 = 0,
        ads_fight_share = 0, quickscope_share = 0, noscope_share = 0, scope_time_p50 = 0, kill_dist_p50 = 0,
        headshot_share = 0, frag_pm = 0, smoke_pm = 0, flash_pm = 0, stun_pm = 0, claymore_pm = 0, c4_pm = 0,
        tube_pm = 0, utility_pm = 0;
  float streaks_called = 0;
  float revenge_share = 0;
  float tilt_sprint_delta = 0, streak_still_delta = 0;
  float near_flag_share = 0;
  GunClass gun_class = GunClass::Rifle;
  friend bool operator==(const Persona&, const Persona&) = default;
};

// Rank index and prestige from a row's rank and prestige cells: a rank above
// 55 encodes the prestige level.
std::pair<std::int32_t, std::int32_t> persona_rank(std::optional<float> rank_cell, std::optional<float> prestige_cell);

// A draw from `table` with the registry's generator (every random number
// from it: one for the choice, two for each jittered statistic). `kind`
// filters rows by their exact gun_class text.
std::optional<Persona> persona_draw_from(const TraitsTable& table, float skill, std::optional<std::string_view> kind,
                                         base::ChaCha12Rng& rng);
std::optional<Persona> persona_draw_from(const TraitsTable& table, float skill, std::optional<std::string_view> kind,
                                         BotRng& rng);

// Draws from the embedded table, filtered by TARNWICK_PERSONA_KIND (read at
// every draw). The seeded form runs under the lobby table's lock.
std::optional<Persona> persona_draw_seeded(float skill, base::ChaCha12Rng& rng);
std::optional<Persona> persona_draw(float skill, BotRng& rng);

// One jittered statistic: the row's value or the column median, times
// exp(0.12 z), clamped.
float persona_stat_seeded(const TraitsTable& table, const TraitsRow& row, std::string_view column, float lo, float hi,
                          base::ChaCha12Rng& rng);
float persona_stat(const TraitsTable& table, const TraitsRow& row, std::string_view column, float lo, float hi,
                   BotRng& rng);

// The bot brain's persona record for a drawn persona: the rank, prestige,
// skill (as knowledge), gun class and statistics, and the text columns.
bots::Persona to_bot_persona(const Persona& p);

}  // namespace bots::persona
