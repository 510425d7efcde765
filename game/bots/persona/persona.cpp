/*
 * Turns comma-separated trait rows into personas: parsing keeps each row's cells as text and
 * stores a median per column, and a draw picks one row at random by closeness to a target skill.
 * Both persona_draw_from overloads feed the same `draw` template and differ just in the generator
 * behind their two callbacks. The choice takes its random number first and the statistics follow
 * in kJittered order, so a seeded generator gives the same persona again only while that order
 * stands. The embedded table is parsed once and shared, while the kind filter is read from the
 * environment at each draw. to_bot_persona then copies the result into the record the bot code
 * uses.
 */
#include "game/bots/persona/persona.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "base/ascii.hpp"
#include "base/env.hpp"
#include "base/number.hpp"
#include "game/bots/bot.hpp"

namespace bots::persona {
namespace {

// Infinities and NaN count as missing, which also keeps the median sort valid: NaN has no place in
// the ordering std::sort needs.
std::optional<float> finite_number(std::string_view text) {
  const auto v = base::parse_f32(base::trim_ascii(text));
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return v;
}

// The jittered statistics in draw order with their clamps.
struct Jittered {
  const char* column;
  float lo, hi;
  float Persona::*field;
};
// Each entry consumes random numbers in turn, so moving, adding or removing one shifts the stream
// and changes what a fixed seed yields for the entries after it.
constexpr Jittered kJittered[] = {
    {"sprint_share", 0, 0.95f, &Persona::sprint_share},
    {"still_share", 0.02f, 0.9f, &Persona::still_share},
    {"crouch_share", 0, 0.9f, &Persona::crouch_share},
    {"prone_share", 0, 0.6f, &Persona::prone_share},
    {"jumps_pm", 0, 20, &Persona::jumps_pm},
    {"hold_p50", 1, 30, &Persona::hold_p50},
    {"angle_hold_p50", 0.5f, 20, &Persona::angle_hold_p50},
    {"camp_share", 0, 0.8f, &Persona::camp_share},
    {"cells_pm", 1, 60, &Persona::cells_pm},
    {"aggression", 0.3f, 0.95f, &Persona::aggression},
    {"prefire_rate", 0, 0.5f, &Persona::prefire_rate},
    {"first_shot_p50", 0.05f, 1.2f, &Persona::first_shot_p50},
    {"ads_fight_share", 0.05f, 0.98f, &Persona::ads_fight_share},
    {"quickscope_share", 0, 1, &Persona::quickscope_share},
    {"noscope_share", 0, 1, &Persona::noscope_share},
    {"scope_time_p50", 0.2f, 10, &Persona::scope_time_p50},
    {"kill_dist_p50", 150, 3500, &Persona::kill_dist_p50},
    {"headshot_share", 0, 0.8f, &Persona::headshot_share},
    {"frag_pm", 0, 5, &Persona::frag_pm},
    {"smoke_pm", 0, 5, &Persona::smoke_pm},
    {"flash_pm", 0, 5, &Persona::flash_pm},
    {"stun_pm", 0, 5, &Persona::stun_pm},
    {"claymore_pm", 0, 5, &Persona::claymore_pm},
    {"c4_pm", 0, 5, &Persona::c4_pm},
    {"tube_pm", 0, 5, &Persona::tube_pm},
    {"utility_pm", 0, 8, &Persona::utility_pm},
    {"revenge_share", 0, 1, &Persona::revenge_share},
    {"near_flag_share", 0, 1, &Persona::near_flag_share},
};

// Keeps the top 24 bits, which a float holds exactly, so the result runs from 0 to just below 1
// and never rounds up to 1. The word 0x80000000 becomes 8388608 / 16777216 = 0.5.
float unit_of(std::uint32_t word) { return static_cast<float>(word >> 8) * (1.0f / 16777216.0f); }

// Box-Muller transform of two uniform numbers. The floor on u1 avoids log(0) and limits the result
// to about 5.68 either way. The two draws are separate statements so that their order is fixed.
float normal_seeded(base::ChaCha12Rng& rng) {
  const float u1 = std::max(unit_of(rng.next_u32()), 1e-7f);
  const float u2 = unit_of(rng.next_u32());
  return std::cos(2.0f * std::numbers::pi_v<float> * u2) * std::sqrt(-2.0f * std::log(u1));
}

// The noise is a factor, so a zero stays zero until the clamp lifts it to `lo`. A value of 8 with
// z = 1 becomes 8 * 1.127 = 9.02.
float jitter(const TraitsTable& table, const TraitsRow& row, std::string_view column, float lo, float hi, float z) {
  const float v = row.number(column).value_or(table.median(column));
  return std::clamp(v * std::exp(0.12f * z), lo, hi);
}

// The draw, with `unit` giving the choice's uniform number and `stat` one
// jittered statistic (row, column, lower and upper clamp).
template <class Unit, class Stat>
std::optional<Persona> draw(const TraitsTable& table, float skill, std::optional<std::string_view> kind, Unit unit,
                            Stat stat) {
  // Weights in single precision, so a target far from every row underflows to
  // no persona at all.
  std::vector<float> weights;
  weights.reserve(table.rows.size());
  float sum = 0.0f;
  for (const TraitsRow& row : table.rows) {
    // Filtered rows still get a weight of zero, so that weights[i] keeps matching table.rows[i].
    float w = 0.0f;
    if (!kind || row.text("gun_class") == kind) {
      // A bell curve of width 0.12 around the target: a row 0.12 away weighs 0.61 of an exact
      // match and one 0.24 away 0.14. A row without a skill counts as 0.5.
      const float d = (row.number("skill").value_or(0.5f) - skill) / 0.12f;
      const auto alive = row.number("alive_min");
      // The square root dampens long samples: an alive_min of 4 counts twice as much as 1, not
      // four times. A missing cell counts as 2.
      const float a = alive ? std::sqrt(*alive) : std::numbers::sqrt2_v<float>;
      w = std::exp(-0.5f * d * d) * a;
      if (const auto weight = row.number("weight")) w *= *weight;
    }
    // A negative or NaN weight (from a bad alive_min or weight cell) never wins.
    if (!(w > 0.0f)) w = 0.0f;
    weights.push_back(w);
    sum += w;
  }
  // Covers an empty table, a filter without matches and an infinite weight, and returns before any
  // random number is taken.
  if (!(sum > 0.0f) || !std::isfinite(sum)) return std::nullopt;
  // Walks down the weights until the share is used up. With weights 1, 0, 3 and a unit of 0.5,
  // `left` goes 2, 1, 1, -2 and the third row wins.
  float left = unit() * sum;
  const TraitsRow* chosen = nullptr;
  for (std::size_t i = 0; i < weights.size(); ++i) {
    left -= weights[i];
    // The second test matters when unit() gives exactly 0: `left` is then spent from the start,
    // and a leading row of zero weight would win.
    if (left <= 0.0f && weights[i] > 0.0f) {
      chosen = &table.rows[i];
      break;
    }
  }
  if (!chosen) return std::nullopt;

  const TraitsRow& row = *chosen;
  Persona p;
  p.source = row.source;
  p.gun = std::string(row.text("gun").value_or(""));
  p.attachment = std::string(row.text("attachment").value_or(""));
  p.pistol = std::string(row.text("pistol").value_or(""));
  const std::string_view perks = row.text("perks").value_or("");
  // Splits at each plus sign and keeps empty pieces, so "a+b" gives two perks and "a+" gives "a"
  // and "".
  for (std::size_t start = 0;;) {
    const std::size_t plus = perks.find('+', start);
    p.perks.emplace_back(perks.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start));
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  std::tie(p.rank, p.prestige) = persona_rank(row.number("rank"), row.number("prestige"));
  // The filter above compares the raw cell, but here unknown texts become Rifle: a row of class
  // "none" is drawn by the kind "none" and comes out as a rifle persona.
  p.gun_class = gun_class_from(row.text("gun_class").value_or(""));
  p.skill = row.number("skill").value_or(0.5f);
  p.kd = row.number("kd").value_or(1.0f);
  for (const Jittered& j : kJittered) p.*j.field = stat(row, j.column, j.lo, j.hi);
  // From here on a missing cell means zero rather than the column median, and no jitter applies.
  p.streaks_called = row.number("streaks_called").value_or(0.0f);
  p.tilt_sprint_delta = std::clamp(row.number("tilt_sprint_delta").value_or(0.0f), -0.5f, 0.6f);
  p.streak_still_delta = std::clamp(row.number("streak_still_delta").value_or(0.0f), -0.5f, 0.6f);
  return p;
}

std::optional<std::string> kind_filter() { return base::env_text("TARNWICK_PERSONA_KIND"); }

}  // namespace

// The view points into this row's cells, so it lasts only as long as they stay unchanged. Of two
// columns with the same name the first wins.
std::optional<std::string_view> TraitsRow::text(std::string_view column) const {
  for (const auto& [name, value] : cells)
    if (name == column) return std::string_view(value);
  return std::nullopt;
}

std::optional<float> TraitsRow::number(std::string_view column) const {
  const auto t = text(column);
  if (!t) return std::nullopt;
  return finite_number(*t);
}

float TraitsTable::median(std::string_view column) const {
  for (const auto& [name, value] : medians)
    if (name == column) return value;
  return 0.0f;
}

// There is no quoting: every comma separates two fields, and a field cannot hold one.
TraitsTable parse_traits_table(std::string_view text) {
  TraitsTable table;
  std::vector<std::string> header;
  bool have_header = false;
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // The hash sign must be the very first character; an indented one makes the line data.
    if ((!line.empty() && line.front() == '#') || base::trim_ascii(line).empty()) continue;
    std::vector<std::string_view> fields;
    // Pushes at least one field even without a comma, so fields.front() below is valid.
    for (std::size_t start = 0;;) {
      const std::size_t comma = line.find(',', start);
      fields.push_back(line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
      if (comma == std::string_view::npos) break;
      start = comma + 1;
    }
    if (!have_header) {
      for (std::string_view f : fields) header.emplace_back(base::trim_ascii(f));
      have_header = true;
      continue;
    }
    TraitsRow row;
    row.source = std::string(fields.front());
    // Stops at the shorter of the two: surplus fields are dropped, and a short row has no cell for
    // its last columns, which text() reports as none.
    for (std::size_t j = 0; j < fields.size() && j < header.size(); ++j)
      row.cells.emplace_back(header[j], std::string(base::trim_ascii(fields[j])));
    table.rows.push_back(std::move(row));
  }
  for (const std::string& name : header) {
    std::vector<float> values;
    for (const TraitsRow& row : table.rows)
      if (const auto v = row.number(name)) values.push_back(*v);
    std::sort(values.begin(), values.end());
    // A column without a single number, such as a text column, gets 0.
    table.medians.emplace_back(name, values.empty() ? 0.0f : values[values.size() / 2]);
  }
  return table;
}

const TraitsTable& persona_table() {
  static const TraitsTable table = parse_traits_table(kTraitsTableText);
  return table;
}

bool personas_from_env() { return base::env_text("TARNWICK_PERSONAS") != std::optional<std::string>("0"); }

GunClass gun_class_from(std::string_view text) {
  if (text == "smg") return GunClass::Smg;
  if (text == "lmg") return GunClass::Lmg;
  if (text == "shotgun") return GunClass::Shotgun;
  if (text == "sniper") return GunClass::Sniper;
  return GunClass::Rifle;
}

// Ranks 56 to 69 give prestige 1, 70 gives 2, and from 190 on it stays at 10; the prestige cell is
// ignored for these. Otherwise the 1-based rank drops by one, with 0 and negative ranks held at
// index 0.
std::pair<std::int32_t, std::int32_t> persona_rank(std::optional<float> rank_cell, std::optional<float> prestige_cell) {
  std::int64_t r = 1;
  if (rank_cell) {
    // Compared as double because float cannot hold 2147483647 exactly. The limits are applied
    // before the cast, since casting an out-of-range value is undefined.
    const double v = std::trunc(static_cast<double>(*rank_cell));
    r = v >= 2147483647.0 ? 2147483647 : v <= -2147483648.0 ? -2147483648LL : static_cast<std::int64_t>(v);
  }
  if (r > 55) return {54, static_cast<std::int32_t>(std::min<std::int64_t>((r - 55) / 15, 9) + 1)};
  std::int32_t prestige = 0;
  if (prestige_cell) {
    const double v = std::trunc(static_cast<double>(*prestige_cell));
    prestige = v >= 2147483647.0 ? 2147483647 : v <= -2147483648.0 ? std::numeric_limits<std::int32_t>::min()
                                                                    : static_cast<std::int32_t>(v);
  }
  return {static_cast<std::int32_t>(std::max<std::int64_t>(r - 1, 0)), prestige};
}

// A successful draw takes 57 words from `rng`: one for the choice and two for each of the 28
// statistics.
std::optional<Persona> persona_draw_from(const TraitsTable& table, float skill, std::optional<std::string_view> kind,
                                         base::ChaCha12Rng& rng) {
  return draw(
      table, skill, kind, [&] { return unit_of(rng.next_u32()); },
      [&](const TraitsRow& row, std::string_view column, float lo, float hi) {
        return persona_stat_seeded(table, row, column, lo, hi, rng);
      });
}

std::optional<Persona> persona_draw_from(const TraitsTable& table, float skill, std::optional<std::string_view> kind,
                                         BotRng& rng) {
  return draw(
      table, skill, kind, [&] { return rng.unit(); },
      [&](const TraitsRow& row, std::string_view column, float lo, float hi) {
        return persona_stat(table, row, column, lo, hi, rng);
      });
}

std::optional<Persona> persona_draw_seeded(float skill, base::ChaCha12Rng& rng) {
  // `kind` owns the text that the string_view passed below refers to, so it must outlive the call.
  const auto kind = kind_filter();
  return persona_draw_from(persona_table(), skill, kind ? std::optional<std::string_view>(*kind) : std::nullopt, rng);
}

std::optional<Persona> persona_draw(float skill, BotRng& rng) {
  const auto kind = kind_filter();
  return persona_draw_from(persona_table(), skill, kind ? std::optional<std::string_view>(*kind) : std::nullopt, rng);
}

float persona_stat_seeded(const TraitsTable& table, const TraitsRow& row, std::string_view column, float lo, float hi,
                          base::ChaCha12Rng& rng) {
  return jitter(table, row, column, lo, hi, normal_seeded(rng));
}

float persona_stat(const TraitsTable& table, const TraitsRow& row, std::string_view column, float lo, float hi,
                   BotRng& rng) {
  return jitter(table, row, column, lo, hi, bot_rng_normal(rng));
}

bots::Persona to_bot_persona(const Persona& p) {
  bots::Persona b;
  b.name = p.source;
  b.text = {{"gun", p.gun}, {"attachment", p.attachment}, {"pistol", p.pistol}};
  std::string perks;
  // Joins with the separator that `draw` splits at, so the perks cell comes back as it was.
  for (std::size_t i = 0; i < p.perks.size(); ++i) perks += (i ? "+" : "") + p.perks[i];
  b.text.emplace_back("perks", perks);
  b.rank = p.rank;
  b.prestige = p.prestige;
  b.knowledge = p.skill;
  // Passed as the bare enum value, Smg 0 to Sniper 4, so reordering GunClass changes what the
  // receiver reads.
  b.gun_class = static_cast<std::int32_t>(p.gun_class);
  b.sprint_share = p.sprint_share;
  b.still_share = p.still_share;
  b.crouch_share = p.crouch_share;
  b.prone_share = p.prone_share;
  b.jumps_pm = p.jumps_pm;
  b.hold_p50 = p.hold_p50;
  b.angle_hold_p50 = p.angle_hold_p50;
  b.camp_share = p.camp_share;
  b.cells_pm = p.cells_pm;
  b.aggression = p.aggression;
  b.prefire_rate = p.prefire_rate;
  b.first_shot_p50 = p.first_shot_p50;
  b.ads_fight_share = p.ads_fight_share;
  b.quickscope_share = p.quickscope_share;
  b.noscope_share = p.noscope_share;
  b.scope_time_p50 = p.scope_time_p50;
  b.kill_dist_p50 = p.kill_dist_p50;
  b.headshot_share = p.headshot_share;
  b.frag_pm = p.frag_pm;
  b.smoke_pm = p.smoke_pm;
  b.flash_pm = p.flash_pm;
  b.stun_pm = p.stun_pm;
  b.claymore_pm = p.claymore_pm;
  b.c4_pm = p.c4_pm;
  b.tube_pm = p.tube_pm;
  b.utility_pm = p.utility_pm;
  // 2147483520 is the largest float below 2^31; anything above it would not fit the cast.
  b.streaks_called = static_cast<std::int32_t>(std::clamp(p.streaks_called, -2147483648.0f, 2147483520.0f));
  b.revenge_share = p.revenge_share;
  b.tilt_sprint_delta = p.tilt_sprint_delta;
  b.streak_still_delta = p.streak_still_delta;
  b.near_flag_share = p.near_flag_share;
  return b;
}

}  // namespace bots::persona
