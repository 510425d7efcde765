/*
 * Draws the loading card for a match or a mission as a list of draw commands. Each call gathers
 * the tips, advances the caller's card state to get the bar's fill and the current tip, then
 * paints from the background up, since later commands cover earlier ones. The state has to be kept
 * between calls, because the easing and the tip rotation continue from it. Whether the mode index
 * is known decides if the card shows a mode or a mission's briefing.
 */
#include "game/ui/frontend/loading.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "drelk/generic/ui_zone.hpp"
#include "game/dev/dev.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/lobby/lobby.hpp"
#include "game/ui/frontend/kit.hpp"
#include "game/ui/frontend/lists.hpp"
#include "game/ui/frontend/widgets.hpp"
#include "game/ui/draw/map_picture.hpp"
#include "game/ui/state_ops.hpp"

namespace ui::frontend {
namespace {

// These follow the tips from the content's table and do not pass through tip_allowed.
constexpr std::array<std::string_view, 10> kTips = {
    "Create a Class lets you pick three kill streaks; they're earned in order of kills.",
    "Supply drops earn weapon variants, camos and characters as you play.",
    "Leaning round a corner shows less of you than stepping out.",
    "Your Combat Record keeps every weapon's kills, headshots and accuracy.",
    "Hardcore: less health, no HUD to speak of, and friendly fire.",
    "A silenced weapon keeps you off the enemy's minimap when you fire.",
    "Headquarters is the place to try classes and open supply drops between matches.",
    "Players 2 to 4 in splitscreen can play as their own profiles.",
    "The Server Browser lists every public lobby on the relay.",
    "Sprint runs out: let it recover before you need it.",
};

constexpr NextTextStyle kCaps{16, 0.2f, 1, true};
constexpr NextTextStyle kTitle{96, 0.02f, 2, true};
constexpr NextTextStyle kBody{24, 0, 0, false};
constexpr NextTextStyle kChip{18, 0.02f, 0, false};

// An index past the mode list gives none, which the card treats as not being a match.
std::optional<std::string_view> mode_name(std::uint8_t mode) {
  const auto modes = lobby::lobby_modes();
  if (mode >= modes.size()) return std::nullopt;
  return modes[mode].name;
}

}  // namespace

LoadingCardFrame loading_card_advance(LoadingCardState& s, const LoadingCardInfo& info, double now, float settle,
                                      std::size_t tips) {
  // While loading, the goal runs from 0.15 to 1 with the settle progress: 0.5 gives 0.575. Before
  // that the bar only creeps towards 0.08.
  const float target = info.loading ? 0.15f + 0.85f * std::clamp(settle, 0.0f, 1.0f) : 0.08f;
  // The card starts anew for another map, and also when loading is off while the bar is past half.
  // The second test lets a repeated load of the same map begin from zero.
  const bool same = s.map && *s.map == info.map && (info.loading || s.shown <= 0.5f);
  if (!same) {
    s.map = info.map;
    s.start = now;
    // The seed is fixed when the card starts, so the tips advance in order from one starting
    // point. The clamp keeps a negative time from being converted to unsigned.
    s.seed = static_cast<std::uint64_t>(std::llround(std::max(now, 0.0) * 1000.0)) * 2654435761ull;
    s.shown = 0;
  }
  // Each call covers a quarter of the remaining distance, so with a goal of 1 the bar goes 0,
  // 0.25, 0.4375. It never moves back when the goal drops, and its speed depends on how often this
  // is called.
  s.shown = std::min(std::max(s.shown, s.shown + std::max(target - s.shown, 0.0f) * 0.25f), 1.0f);
  LoadingCardFrame out{s.shown, std::nullopt};
  // Also keeps the modulo below from dividing by zero.
  if (tips > 0) {
    // The tip changes every 7 seconds: 15 seconds after the start the step is 2. A clock behind
    // the start counts as step 0.
    const auto step = static_cast<std::uint64_t>(std::max(std::floor((now - s.start) / 7.0), 0.0));
    out.tip = static_cast<std::size_t>((s.seed + step) % tips);
  }
  return out;
}

// A mission title wins, then the title from the map list, then a name made from the key.
std::string loading_card_title(std::string_view map, const std::optional<std::string>& mission) {
  if (mission) return *mission;
  for (const dev::MapEntry& m : dev::multiplayer_maps())
    if (m.key == map) return m.title;
  const std::size_t at = map.find("mp_");
  if (at == std::string_view::npos) return {};
  // "mp_old_town" becomes "Old town": only the first letter is raised. A key without "mp_" has
  // already returned an empty title.
  std::string out(map.substr(at + 3));
  std::replace(out.begin(), out.end(), '_', ' ');
  if (!out.empty()) out[0] = base::ascii_upper(out[0]);
  return out;
}

// The search is case-sensitive, so "Ranked" does not match inside "Unranked" and both need an
// entry.
bool tip_allowed(std::string_view text) {
  static constexpr std::array<std::string_view, 6> kExcluded = {"Old School", "voice chat",   "Ranked",
                                                                "Unranked",   "own game mode", "own server"};
  return std::ranges::none_of(kExcluded, [&](std::string_view p) { return text.find(p) != std::string_view::npos; });
}

LoadingTips::LoadingTips(assets::ContentHandle content, const StringTable& table, std::uint64_t next, std::uint64_t end)
    : content_(std::move(content)), table_(table), next_(next), end_(end) {}

// Each call resumes after the last row it looked at and skips rows without a usable tip, so none
// means that the range is used up.
std::optional<std::string> LoadingTips::next() {
  while (next_ < end_) {
    const std::uint64_t row = next_++;
    std::optional<std::string_view> key;
    for (std::uint64_t c = 0; c < table_.column_count && !key; ++c) {
      const std::string* cell = table_.cell(row, c);
      if (!cell) continue;
      const std::string_view t = base::trim_ascii(*cell);
      // The first cell with both a capital letter and an underscore is taken as the row's text
      // key: "MENU_TIP" qualifies, "menu_tip" does not.
      if (std::ranges::any_of(t, [](char ch) { return ch >= 'A' && ch <= 'Z'; }) && t.find('_') != std::string_view::npos)
        key = t;
    }
    if (!key) continue;
    while (key->starts_with('@')) key->remove_prefix(1);
    // Leading "@" signs were stripped above, so the lookup gets exactly one however the cell was
    // written.
    std::string text = localize_text(*content_, "@" + std::string(*key));
    // Texts of up to 12 bytes, or with an underscore as in a bare key, are passed over and the
    // search goes on.
    if (text.size() > 12 && text.find('_') == std::string::npos && tip_allowed(text)) return text;
  }
  return std::nullopt;
}

std::vector<std::string> loading_card_tips(const assets::ContentHandle& content) {
  std::vector<std::string> out;
  // A missing table is no error: the built-in tips are still added, so the result is never empty.
  if (auto it = content->string_tables.find("mp/didyouknow.csv"); it != content->string_tables.end()) {
    LoadingTips tips(content, it->second, 0, it->second.row_count);
    while (auto tip = tips.next()) out.push_back(std::move(*tip));
  }
  for (std::string_view t : kTips) out.emplace_back(t);
  return out;
}

std::string loading_progress_text(float shown) {
  // The easing only approaches its goal, so the last thousandth counts as done. Just below it,
  // rounding down shows 99%.
  if (shown >= 0.999f) return "Ready";
  return fmt::format("Loading  {}%", static_cast<int>(std::floor(shown * 100)));
}

std::vector<std::string> loading_card_chips(const LoadingCardInfo& info) {
  std::vector<std::string> out;
  // Without a known mode there are no chips, even if limits are set.
  if (!mode_name(info.mode)) return out;
  // The limit is turned from seconds into minutes, so 600 gives "10 min"; a limit of zero gets no
  // chip.
  if (info.time_limit > 0) out.push_back(fmt::format("{} min", std::lround(info.time_limit / 60)));
  if (info.score_limit != 0) out.push_back(fmt::format("{} to win", info.score_limit));
  return out;
}

std::vector<draw::DrawCommand> draw_next_loading_screen(const MenuCore& core, const StatsStore& stats,
                                                        const assets::ContentHandle& content,
                                                        const LoadingCardInfo& info, float w, float h,
                                                        LoadingCardState& card) {
  std::vector<draw::DrawCommand> list;
  NextCanvas c = next_canvas(core, stats, content, list, w, h);
  const double now = static_cast<double>(next_now_ms(core)) / 1000.0;
  const std::vector<std::string> tips = info.multiplayer_tips ? loading_card_tips(content) : std::vector<std::string>{};
  // The tip index is taken modulo this list's size, so it is valid only for the list built in this
  // call.
  const LoadingCardFrame frame = loading_card_advance(card, info, now, info.settle_progress, tips.size());

  const NextRect R = next_visible_area(c);
  const std::string picture = draw::map_picture(draw::kLoadscreenPicture, info.map);
  // Half the share of the picture's height to show, cropped evenly at top and bottom. A 16:9 area
  // gives 0.5 * 0.75 = 0.375, so rows 0.125 to 0.875 are used; at 4:3 or narrower the full height
  // is.
  const float k = R.h > 0 ? 0.5f * std::min((4.0f / 3.0f) / (R.w / R.h), 1.0f) : 0.5f;
  next_draw_solid(c, R, kShade);
  next_draw_image_region(c, R, picture, {0, 0.5f - k, 1, 0.5f + k}, {0.2f, 0.2f, 0.2f, 1});
  next_draw_ramp(c, {R.x, R.y, 0.6f * R.w, R.h}, kShade, 0.92f, 0, false);
  next_draw_ramp(c, {R.x, R.y + R.h - 340, R.w, 340}, kShade, 0, 0.95f, true);
  next_draw_ramp(c, R, kShade, 0.7f, 0, true);

  next_draw_solid(c, {944, 150, 880, 660}, {0, 0, 0, 0.6f});
  next_draw_image(c, {950, 156, 868, 648}, picture, kWhite);
  next_draw_nine_slice(c, {944, 150, 880, 660}, "next:panels/frame_big", 569, 256, 84, 1, kWhite);

  const std::optional<std::string_view> mode = mode_name(info.mode);
  std::string mode_line = mode ? std::string(*mode) : std::string();
  if (mode && info.hardcore) mode_line += "  \u00B7  Hardcore";
  next_draw_text(c, 96, 170, kCaps, mode_line, kAccent, Align::Left);
  next_draw_text(c, 96, 196, kTitle, loading_card_title(info.map, info.mission_title), kText, Align::Left);

  float y = 316;
  // The wrapped text's height decides where the chips start, 24 below it. A mission's label can
  // use the mode line's place because that line is empty without a mode.
  if (mode) y = 316 + next_draw_wrapped_text(c, 96, 316, 780, kBody, mode_description(*mode).text, kMuted, 1.35f) + 24;
  else if (!info.briefing.empty()) {
    // A mission's card: its briefing where a match shows its mode.
    next_draw_text(c, 96, 170, kCaps, info.briefing_label, kAccent, Align::Left);
    y = 316 + next_draw_wrapped_text(c, 96, 316, 780, kBody, info.briefing, kMuted, 1.35f) + 24;
  }
  float x = 96;
  for (const std::string& chip : loading_card_chips(info)) {
    // 14 of padding on each side: a text 72 wide makes a chip of 100, and the next one starts 110
    // further right.
    const float cw = next_text_size(c, kChip, chip) + 28;
    next_draw_solid(c, {x, y, cw, 34}, {0, 0, 0, 0.45f});
    const Colour edge{1, 1, 1, 0.2f};
    next_draw_solid(c, {x, y, cw, 1}, edge);
    next_draw_solid(c, {x, y + 33, cw, 1}, edge);
    // The sides start one unit down and are 32 high, so the translucent corners are not painted
    // twice.
    next_draw_solid(c, {x, y + 1, 1, 32}, edge);
    next_draw_solid(c, {x + cw - 1, y + 1, 1, 32}, edge);
    next_draw_text(c, x + 14, y + 8, kChip, chip, kText, Align::Left);
    x += cw + 10;
  }

  if (frame.tip) {
    next_draw_solid(c, {96, 820, 3, 96}, kAccent);
    next_draw_text(c, 120, 826, kCaps, "Tip", kAccent, Align::Left);
    next_draw_wrapped_text(c, 120, 854, 1076, kBody, tips[*frame.tip], kText, 1.3f);
  }

  next_draw_solid(c, {96, 1008, 1728, 6}, {1, 1, 1, 0.12f});
  next_draw_solid(c, {96, 1008, 1728 * frame.shown, 6}, kAccent);
  // The fractional part runs from 0 to 1 every 1.25 seconds and moves a highlight along the filled
  // part of the bar.
  const double phase = 0.8 * now - std::floor(0.8 * now);
  const float b = frame.shown * static_cast<float>(phase) * 1728;
  // The highlight is up to 80 wide and is cut at the bar's left end: with b = 50 it starts at 96
  // and is 50 wide, with b = 200 it starts at 216 and is 80 wide.
  next_draw_ramp(c, {96 + std::max(b - 80, 0.0f), 1008, std::min(b, 80.0f), 6}, kWhite, 0, 0.5f, false);
  next_draw_text(c, 96, 974, kCaps, loading_progress_text(frame.shown), kMuted, Align::Left);
  return list;
}

}  // namespace ui::frontend
