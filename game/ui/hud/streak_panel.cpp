/*
 * Draws the kill-streak column and its two timed notices, and prepares the data they need. A
 * player's streak state is first flattened into a StreakPanelRecord, which the panel turns into
 * boxes, icons, key hints and pips using the tunables read on every call. Kinds are plain indices
 * 0 to 4 throughout: the same number selects the row of kKinds, the key label and the bit in the
 * ready mask, and kind k costs k + 3 kills. The notices keep no state of their own; their text and
 * alpha follow from the time passed since the event.
 */
#include "game/ui/hud/streak_panel.hpp"

#include <algorithm>
#include <cmath>
#include <variant>

#include "base/text_replace.hpp"
#include "base/utf8.hpp"
#include "game/killstreaks/killstreaks.hpp"
#include "game/tune/store.hpp"
#include "game/ui/hud/painter.hpp"
#include "game/ui/hud/panel_text.hpp"
#include "game/ui/hud/tunables.hpp"

namespace ui::hud {

namespace {

// Filled by position in the table below, so the order of the fields matters. Each fallback is the
// text handed over together with its localisation key.
struct KindRow {
  std::string_view icon_classic, icon_hd, earned_key, earned_fallback, refused_key, refused_fallback;
};
// The row number is the kind index, so rows can't be reordered on their own. Care package and
// sentry gun use the same image in both icon sets. The {+actionslot 4} part of an earned text is
// replaced by the key label when the notice is built.
constexpr std::array<KindRow, 5> kKinds = {{
    {"compass_objpoint_satallite", "ks:uav", "MP_EARNED_RADAR", "Press [{+actionslot 4}] for RADAR.",
     "MP_RADAR_NOT_AVAILABLE", "Radar not available."},
    {"ks:care_package", "ks:care_package", "MP_EARNED_CAREPACKAGE", "Press [{+actionslot 4}] for CARE PACKAGE.",
     "MP_CAREPACKAGE_NOT_AVAILABLE", "Care Package not available."},
    {"compass_objpoint_airstrike", "ks:airstrike", "MP_EARNED_AIRSTRIKE", "Press [{+actionslot 4}] for AIRSTRIKE.",
     "MP_AIRSTRIKE_NOT_AVAILABLE", "Airstrike not available."},
    {"ks:sentry_gun", "ks:sentry_gun", "MP_EARNED_SENTRY", "Press [{+actionslot 4}] for SENTRY GUN.",
     "MP_SENTRY_NOT_AVAILABLE", "Sentry Gun not available."},
    {"compass_objpoint_helicopter", "ks:helicopter", "MP_EARNED_HELICOPTER", "Press [{+actionslot 4}] for HELICOPTER.",
     "MP_HELICOPTER_NOT_AVAILABLE", "Helicopter not available."},
}};

// Scales 0 to 255 colour values to 0 to 1.
constexpr float k255 = 1.0f / 255;

int align_code(float v) { return static_cast<int>(std::clamp(std::round(v), 1.0f, 3.0f)); }

Colour with_alpha(const Rgb& c, float a) { return {c[0], c[1], c[2], a}; }


// A kind outside the array gives an empty label instead of an out-of-range read.
std::string key_label(const std::array<std::string, 5>& keys, std::uint8_t kind) {
  return kind < keys.size() ? keys[kind] : std::string();
}

}  // namespace

std::array<std::string, 5> streak_keys(const killstreaks::KeyLabels* labels,
                                       std::span<const killstreaks::StreakKind> chosen) {
  std::array<std::string, 5> keys;
  const killstreaks::KeyLabels none;
  // The enum value is the array index, so each entry of kAllKinds must stay below 5. Null labels
  // are replaced by a default-constructed set.
  for (killstreaks::StreakKind kind : killstreaks::kAllKinds)
    keys[static_cast<std::size_t>(kind)] = killstreaks::streak_key_label(labels ? *labels : none, chosen, kind);
  return keys;
}

std::array<std::string, 5> streak_device_keys(std::uint8_t device, const killstreaks::KeyLabels* labels,
                                              std::span<const killstreaks::StreakKind> chosen) {
  std::array<std::string, 5> keys = streak_keys(labels, chosen);
  // Only labels that are already filled change, so a kind that was not chosen stays empty on a pad
  // too.
  if (device == 0 || device == 1)
    for (std::string& key : keys)
      if (!key.empty()) key = "D-PAD RIGHT";
  return keys;
}

StreakPanelRecord streak_panel_record(const killstreaks::Killstreak& k, const killstreaks::KeyLabels* labels) {
  StreakPanelRecord r;
  for (killstreaks::StreakKind kind : k.chosen) r.chosen.push_back(static_cast<std::uint8_t>(kind));
  r.keys = streak_keys(labels, k.chosen);
  r.ready = k.held;
  // The selection is set only while the selector variant holds its open state; in any other state
  // it stays empty and no box is highlighted.
  if (const auto* open = std::get_if<killstreaks::SelectorOpen>(&k.selector)) r.selection = open->index;
  r.kills = k.kills;
  return r;
}

// The selection counts ready kinds, not chosen slots. With kinds 1 and 4 ready, selection 0 gives
// 1 and selection 1 gives 4. A selection past the last ready kind gives none.
std::optional<std::uint8_t> streak_picked(const StreakPanelRecord& r) {
  if (!r.selection) return std::nullopt;
  std::size_t seen = 0;
  for (std::uint8_t k = 0; k < 5; ++k) {
    if (!(r.ready & (1u << k))) continue;
    if (seen == *r.selection) return k;
    ++seen;
  }
  return std::nullopt;
}

// Splits the box into one pip per kill between the next cheaper streak and this one, filling from
// the bottom. With top 100, box 24, cost 7, next cost 4 and gap 2 there are 3 pips of height 6 at
// y 117, 109 and 101; 5 kills light only the lowest.
std::vector<StreakPip> streak_pips(float box_top, float box, std::uint32_t cost, std::uint32_t next_cost,
                                   std::uint32_t kills, float pip_gap) {
  std::vector<StreakPip> pips;
  // Keeps the unsigned subtraction from wrapping and the pitch from dividing by zero.
  if (cost <= next_cost) return pips;
  const std::uint32_t m = cost - next_cost;
  const float pitch = box / static_cast<float>(m);
  // A gap as large as the pitch would leave no height, so a thin pip always remains.
  const float h = std::max(pitch - pip_gap, 0.5f);
  for (std::uint32_t j = 1; j <= m; ++j)
    pips.push_back({box_top + box - static_cast<float>(j) * pitch + pip_gap / 2, h, kills >= next_cost + j});
  return pips;
}

void hud_killstreak_panel(HudPainter& painter, const StreakPanelRecord& record, std::uint8_t device,
                          std::optional<float> ceiling) {
  if (tune::get(tunable::kKillstreaksEnabled) < 0.5f || record.chosen.empty()) return;
  const int hc = align_code(tune::get(tunable::kKillstreaksH));
  const int vc = align_code(tune::get(tunable::kKillstreaksV));
  const auto h = static_cast<std::uint8_t>(hc), v = static_cast<std::uint8_t>(vc);
  const float x = tune::get(tunable::kKillstreaksX);
  const float box = std::max(tune::get(tunable::kKillstreaksBoxSize), 4.0f);
  const float gap = tune::get(tunable::kKillstreaksGap);
  float y = tune::get(tunable::kKillstreaksY);
  // Anchored at the lower right, the column stands clear of a panel there.
  if (ceiling && hc == 3 && vc == 3) y = std::min(y, *ceiling - std::max(gap, 2.0f));
  const float a = std::clamp(tune::get(tunable::kKillstreaksOpacity), 0.0f, 1.0f);
  const float text = std::max(tune::get(tunable::kKillstreaksTextSize), 3.0f);
  const float icon = std::clamp(tune::get(tunable::kKillstreaksIconScale), 0.1f, 1.5f) * box;
  const bool pips_on = tune::get(tunable::kKillstreaksPips) > 0.5f;
  const float pip_width = std::max(tune::get(tunable::kKillstreaksPipWidth), 0.5f);
  const float pip_spacing = tune::get(tunable::kKillstreaksPipSpacing);
  // Room for the pip strip between the anchor and the boxes; without pips the boxes move up to the
  // anchor.
  const float pad = pips_on ? pip_width + pip_spacing : 0.0f;
  const float dim = std::clamp(tune::get(tunable::kKillstreaksDim), 0.0f, 1.0f);
  const float background = std::clamp(tune::get(tunable::kKillstreaksBackground), 0.0f, 1.0f);
  const float outline = std::max(tune::get(tunable::kKillstreaksOutline), 0.0f);
  const float fill = std::clamp(tune::get(tunable::kKillstreaksFill), 0.0f, 1.0f);
  const bool hd = tune::get(tunable::kKillstreaksHdIcons) > 0.5f;
  const bool show_kills = tune::get(tunable::kKillstreaksShowKills) > 0.5f;
  const float pip_off = std::clamp(tune::get(tunable::kKillstreaksPipOff), 0.0f, 1.0f);
  const float pip_gap = std::max(tune::get(tunable::kKillstreaksPipGap), 0.0f);
  const float pip_outline = std::max(tune::get(tunable::kKillstreaksPipOutline), 0.0f);
  const float pip_outline_alpha = std::clamp(tune::get(tunable::kKillstreaksPipOutlineAlpha), 0.0f, 1.0f);
  const auto ready_c = hud_colour(tunable::kKillstreaksReadyColour);
  const auto picked_c = hud_colour(tunable::kKillstreaksPickedColour);
  const auto text_c = hud_colour(tunable::kKillstreaksTextColour);
  const auto icon_c = hud_colour(tunable::kKillstreaksIconColour);
  const auto pip_c = hud_colour(tunable::kKillstreaksPipColour);
  const auto pip_outline_c = hud_colour(tunable::kKillstreaksPipOutlineColour);

  // Reversing the ascending kinds puts the dearest on top and makes slots[i + 1] the next cheaper
  // one, which the pip count below relies on.
  std::vector<std::uint8_t> slots(record.chosen.rbegin(), record.chosen.rend());
  const float n = static_cast<float>(slots.size());
  const float height = n * box + (n - 1) * gap;
  // The pip strip ends exactly at x on either side. Right-anchored with x -8, box 20, pip width 2
  // and spacing 1, pad is 3, the box starts at -31 and the pips run from -10 to -8.
  const float left = hc == 3 ? x - pad - box : hc == 1 ? x + pad : x - 1.5f * box;
  const float top0 = y - (vc == 3 ? height : vc == 2 ? height / 2 : 0);
  // Hints sit on the side away from the pips, 4 units off the box. Anchor 0 starts the text at
  // that point and anchor 1 ends it there.
  const float hint_x = hc == 1 ? left + box + 4 : left - 4;
  const float hint_anchor = hc == 1 ? 0.0f : 1.0f;
  const std::optional<std::uint8_t> picked = streak_picked(record);
  const float pip_left = hc == 1 ? left - pad : left + box + pip_spacing;

  for (std::size_t i = 0; i < slots.size(); ++i) {
    const std::uint8_t k = slots[i];
    // Checked before the table lookup and the bit shift. The position comes from i, so a skipped
    // kind leaves a blank slot and the others don't move.
    if (k >= kKinds.size()) continue;
    const float top = top0 + static_cast<float>(i) * (box + gap);
    const bool ready = (record.ready & (1u << k)) != 0;
    const bool is_picked = picked == k;
    const auto& c = is_picked ? picked_c : ready_c;
    const UiRect rect{left, top, box, box, h, v};
    // Drawn back to front: dark background, coloured fill with outline, then the icon. A box that
    // is neither ready nor picked gets no fill and a dimmed icon.
    if (background > 0) hud_draw_frame(painter, rect, {0, 0, 0, a * background}, 0, {0, 0, 0, 0});
    if (is_picked || ready) hud_draw_frame(painter, rect, with_alpha(c, a * fill), outline, with_alpha(c, a));
    hud_draw_image(painter, std::string(hd ? kKinds[k].icon_hd : kKinds[k].icon_classic),
                   {left + (box - icon) / 2, top + (box - icon) / 2, icon, icon, h, v},
                   with_alpha(icon_c, ready ? a : a * dim), std::nullopt, 0, true);
    const float centre = top + box / 2;
    if (ready) {
      if (device == 2) {
        hud_draw_label(painter, key_label(record.keys, k), hint_x, centre, h, v, text, 1, with_alpha(c, a), hint_anchor, true);
      } else {
        const float side = 1.6f * text;
        hud_draw_image(painter, device == 1 ? "tarnwick_pad_ps_dpad" : "tarnwick_pad_xbox_dpad",
                       {hint_anchor > 0 ? hint_x - side : hint_x, centre - 0.8f * text, side, side, h, v},
                       {1, 1, 1, a}, std::nullopt, 0, true);
      }
    } else if (show_kills) {
      hud_draw_label(painter, std::to_string(k + 3), hint_x, centre, h, v, 0.85f * text, 0,
                     with_alpha(text_c, a * (dim + 0.15f)), hint_anchor, true);
    }
    if (!pips_on) continue;
    const std::uint32_t cost = k + 3u;
    // The cheapest slot counts from zero. Choosing kinds 0, 2 and 4 gives costs 7, 5 and 3 from
    // the top and therefore 2, 2 and 3 pips.
    const std::uint32_t next = i + 1 < slots.size() ? slots[i + 1] + 3u : 0u;
    for (const StreakPip& pip : streak_pips(top, box, cost, next, record.kills, pip_gap)) {
      const UiRect r{pip_left, pip.y, pip_width, pip.h, h, v};
      if (pip.earned)
        hud_draw_frame(painter, r, with_alpha(pip_c, a), pip_outline, {0, 0, 0, 0.6f * a});
      else
        hud_draw_frame(painter, r, {0.05f, 0.05f, 0.05f, a * pip_off}, pip_outline,
                       with_alpha(pip_outline_c, a * pip_outline_alpha));
    }
  }
}

// Steps over one lead byte and then its continuation bytes (10xxxxxx), so a character is never cut
// in half. A two-byte letter counts once, and a count beyond the end returns the whole text.
std::string utf8_prefix(std::string_view text, std::size_t count) {
  std::size_t at = 0;
  for (std::size_t n = 0; n < count && at < text.size(); ++n) {
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  }
  return std::string(text.substr(0, at));
}

std::optional<EarnedNotice> streak_earned_notice(const assets::ContentHandle& content, std::uint8_t kind,
                                                 std::int32_t kills, std::string_view key_label_text, float age) {
  // Written as a negated range so that a NaN age is rejected as well as one before the event or
  // past 5 seconds.
  if (kind >= kKinds.size() || !(age >= 0 && age < 5)) return std::nullopt;
  const std::string count[] = {std::to_string(kills)};
  const std::string line1 =
      base::replace_numbered_args(panel_localized(content, "MP_KILLSTREAK_N", "&&1 Kill Streak!"), count);
  std::string line2 = panel_localized(content, kKinds[kind].earned_key, kKinds[kind].earned_fallback);
  // The label goes in before the text is cut, so it is typed out like the rest of the line.
  base::replace_all(line2, "{+actionslot 4}", key_label_text);
  // The first character shows at age 0; at 0.25 s there are 3. Both lines advance together.
  const auto shown = static_cast<std::size_t>(std::floor(age / 0.1f)) + 1;
  EarnedNotice n;
  n.line1 = base::utf8_upper(utf8_prefix(line1, shown));
  n.line2 = utf8_prefix(line2, shown);
  // Opaque for 4 seconds, then a linear fade: age 4.25 gives 0.75.
  n.alpha = age < 4 ? 1.0f : 5 - age;
  return n;
}

void hud_streak_notices(HudPainter& painter, const StreakNotices& notices, float now) {
  const float s = tune::get(tunable::kNoticeScale);
  if (notices.earned_kind) {
    const std::uint8_t k = *notices.earned_kind;
    // An expired notice returns none, so earned_kind may stay set after its time without drawing
    // anything.
    if (auto n = streak_earned_notice(painter.content, k, notices.earned_kills, key_label(notices.keys, k),
                                      now - notices.earned_time)) {
      hud_draw_label(painter, n->line1, 0, 60 - 0.38f * 30 * s, 2, 1, 30 * s, 2, {242 * k255, 201 * k255, 76 * k255, n->alpha},
                     0.5f, true);
      hud_draw_label(painter, n->line2, 0, 81 - 0.38f * 21 * s, 2, 1, 21 * s, 1, {236 * k255, 234 * k255, 226 * k255, n->alpha},
                     0.5f, true);
    }
  }
  // The table is indexed directly here, so the range is checked first. This notice is independent
  // of the earned one, and both can show at once.
  if (notices.refused_kind && *notices.refused_kind < kKinds.size()) {
    const float g = now - notices.refused_time;
    if (g >= 0 && g < 3) {
      const auto& row = kKinds[*notices.refused_kind];
      const float size = 21.9984f * s;
      // Shown for 3 seconds and opaque for the first 2; at 2.6 s the alpha is 0.4.
      hud_draw_label(painter, panel_localized(painter.content, row.refused_key, row.refused_fallback), 0,
                     -60 - 0.38f * size, 2, 2, size, 1, {240 * k255, 180 * k255, 60 * k255, std::min(3 - g, 1.0f)},
                     0.5f, true);
    }
  }
}

}  // namespace ui::hud
