/*
 * Turns a text of "key = value" lines into a set of optional numbers and puts it in the world as a
 * resource. The load step takes the path from the world, reads the file, checks its encoding,
 * parses it, logs the result and inserts it last, so a failure on the way leaves the world without
 * a profile. The parser finds the target of each key through two name tables, while the debug text
 * names its fields by hand, so a new field needs an entry in both places.
 */
#include "game/bots/persona/profile.hpp"

#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "base/user_files.hpp"
#include "base/number.hpp"
#include "base/utf8.hpp"
#include "engine/core/log.hpp"
#include "game/state/match_config.hpp"

namespace bots::persona {
namespace {

using Field = PlayerProfile::Value PlayerProfile::*;
// Names match exactly, case included: "Reaction" finds nothing.
constexpr std::pair<std::string_view, Field> kPlain[] = {
    {"reaction", &PlayerProfile::reaction},
    {"fitts_a", &PlayerProfile::fitts_a},
    {"fitts_b", &PlayerProfile::fitts_b},
    {"gain_bias", &PlayerProfile::gain_bias},
    {"gain_sd", &PlayerProfile::gain_sd},
    {"ads_range", &PlayerProfile::ads_range},
    {"fight_crouch", &PlayerProfile::fight_crouch},
    {"dropshot", &PlayerProfile::dropshot},
    {"crouch_taps", &PlayerProfile::crouch_taps},
    {"fight_jumps", &PlayerProfile::fight_jumps},
    {"push", &PlayerProfile::push},
    {"preferred_range", &PlayerProfile::preferred_range},
    {"stillness", &PlayerProfile::stillness},
    {"sprint", &PlayerProfile::sprint},
    {"head_rate", &PlayerProfile::head_rate},
};
using Ranged = std::array<PlayerProfile::Value, 3> PlayerProfile::*;
constexpr std::pair<std::string_view, Ranged> kRanged[] = {
    {"strafe_press", &PlayerProfile::strafe_press},
    {"strafe_pause", &PlayerProfile::strafe_pause},
    {"strafe_flip", &PlayerProfile::strafe_flip},
};
// The position of a prefix is the index into the three-value arrays, so this order must stay
// close, mid, far.
constexpr std::string_view kRanges[] = {"close_", "mid_", "far_"};

// The pointer returned points into p and lives no longer than it. "mid_strafe_press" matches
// prefix 1, leaves "strafe_press" and gives strafe_press[1]; a bare "strafe_press" has no prefix
// and gives null.
PlayerProfile::Value* field_of(PlayerProfile& p, std::string_view key) {
  for (const auto& [name, field] : kPlain)
    if (key == name) return &(p.*field);
  for (std::size_t r = 0; r < 3; ++r) {
    if (!key.starts_with(kRanges[r])) continue;
    const std::string_view rest = key.substr(kRanges[r].size());
    for (const auto& [name, field] : kRanged)
      if (rest == name) return &(p.*field)[r];
  }
  return nullptr;
}

std::string value_text(const PlayerProfile::Value& v) {
  return v ? "Some(" + base::format_plain(*v) + ")" : "None";
}

}  // namespace

PlayerProfile parse_player_profile(std::string_view text, const std::function<void(std::string_view)>& unknown) {
  PlayerProfile p;
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // The comment is cut before the search for '=', so "# reaction = 0.3" becomes empty and is
    // skipped.
    line = base::trim_ascii(line.substr(0, line.find('#')));
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view key = base::trim_ascii(line.substr(0, eq));
    const auto value = base::parse_f32(base::trim_ascii(line.substr(eq + 1)));
    // This comes before the key lookup, so a value that is no number neither reports its key nor
    // disturbs an earlier value. "a = b = 1" splits at the first '=', and "b = 1" fails here.
    if (!value) continue;
    // A later line overwrites an earlier one. An infinity or NaN parses but is stored as unset, so
    // "push = 0.5" followed by "push = nan" leaves push empty.
    PlayerProfile::Value* field = field_of(p, key);
    if (!field) {
      if (unknown) unknown(key);
      continue;
    }
    *field = std::isfinite(*value) ? value : std::nullopt;
  }
  return p;
}

std::string player_profile_debug(const PlayerProfile& p) {
  std::string out = "PlayerProfile { ";
  const auto plain = [&](std::string_view name, const PlayerProfile::Value& v) {
    out += fmt::format("{}: {}, ", name, value_text(v));
  };
  const auto ranged = [&](std::string_view name, const std::array<PlayerProfile::Value, 3>& v) {
    out += fmt::format("{}: [{}, {}, {}], ", name, value_text(v[0]), value_text(v[1]), value_text(v[2]));
  };
  plain("reaction", p.reaction);
  plain("fitts_a", p.fitts_a);
  plain("fitts_b", p.fitts_b);
  plain("gain_bias", p.gain_bias);
  plain("gain_sd", p.gain_sd);
  ranged("strafe_press", p.strafe_press);
  ranged("strafe_pause", p.strafe_pause);
  ranged("strafe_flip", p.strafe_flip);
  plain("ads_range", p.ads_range);
  plain("fight_crouch", p.fight_crouch);
  plain("dropshot", p.dropshot);
  plain("crouch_taps", p.crouch_taps);
  plain("fight_jumps", p.fight_jumps);
  plain("push", p.push);
  plain("preferred_range", p.preferred_range);
  plain("stillness", p.stillness);
  plain("sprint", p.sprint);
  plain("head_rate", p.head_rate);
  // Each field appends ", " after itself; this drops the last one before the closing brace.
  out.resize(out.size() - 2);
  return out + " }";
}

void player_profile_load(eng::World& world) {
  const auto* path = world.try_resource<state::BotProfilePath>();
  if (!path || path->path.empty()) return;
  // A regular file of a bounded size only: a device (/dev/zero) or a named
  // pipe is refused without a wait, as a per-user file is.
  const std::filesystem::path file(path->path);
  auto read = base::read_user_file(file);
  // A successful read may still hold no text; that case becomes an error here, so one branch below
  // warns for both and **read always has a string.
  if (read && !*read)
    read = base::fail(base::Error("reading " + file.string(), base::Error("No such file or directory")));
  if (!read) {
    eng::log::warn("can't read bot profile {}: {}", path->path, read.error().to_string());
    return;
  }
  const std::string& text = **read;
  if (!base::is_valid_utf8(text)) {
    eng::log::warn("can't read bot profile {}: {}", path->path, "stream did not contain valid UTF-8");
    return;
  }
  const PlayerProfile profile =
      parse_player_profile(text, [](std::string_view key) { eng::log::warn("bot profile: unknown key {}", key); });
  eng::log::info("bots play like the profile in {}: {}", path->path, player_profile_debug(profile));
  world.insert_resource(profile);
}

}  // namespace bots::persona
