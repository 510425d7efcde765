/*
 * Paints the caption over a replay and the band that ends a match, and works out the words both
 * show. The overlay builds its kill line, then takes one of two layouts: a caption with a skip
 * prompt, or letterbox bars for a replay that can't be skipped. The end screen goes from result
 * and viewer to a word, from the word to a colour and a localised text, and from the clock to one
 * eased value that drives both opacity and slide. Nothing is remembered between calls, so the
 * caller passes the time and decides when each is shown.
 */
#include "game/ui/hud/killcam_overlay.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/text_replace.hpp"
#include "base/utf8.hpp"
#include "game/combat/combat.hpp"
#include "game/modes/bomb.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/state_ops.hpp"
#include "game/weapons/stats.hpp"
#include "game/tune/store.hpp"
#include "game/ui/hud/painter.hpp"
#include "game/ui/hud/panel_text.hpp"
#include "game/ui/hud/tunables.hpp"

namespace ui::hud {

namespace {
constexpr float k255 = 1.0f / 255;
// Only the colour channels are scaled from 0..255; the alpha is already 0..1.
Colour rgb255(float r, float g, float b, float a = 1) { return {r * k255, g * k255, b * k255, a}; }

}  // namespace

// Tries the sources from the most specific to the least, and each one that finds nothing falls
// through to the next. The label itself comes last, so the result is empty only for an empty label
// or an empty text.
std::string kill_weapon_display_name(const assets::ContentHandle& content, std::string_view label,
                                     const weapons::WeaponStats* killer_weapon) {
  // An unchanged label means that it is no kill streak.
  if (const std::string_view streak = combat::killstreak_display_name(label); streak != label) return std::string(streak);
  if (label == "knife") return "Knife";
  if (label == modes::kBombWeapon) return "Bomb";
  // The held weapon counts only if the label is its own: a grenade kill with a rifle in hand must
  // not be named after the rifle.
  if (killer_weapon && !label.empty() && (label == killer_weapon->label || label == killer_weapon->name) &&
      !killer_weapon->display_name.empty() && content) {
    const std::string key = "@" + killer_weapon->display_name;
    // A lookup that gives back the key without its "@" has found no text.
    if (std::string name = localize_text(*content, key); name != key.substr(1)) return name;
  }
  // Without the killer's gun record (a guest's view of another's kill, a gun
  // put away since): the gun by its reference name in the stats table, an
  // attachment's variant ("m16_acog_mp") by its gun's.
  if (content && !label.empty()) {
    std::string_view key = label;
    if (key.ends_with("_mp")) key.remove_suffix(3);
    while (!key.empty()) {
      // Finds the row whose column 4 holds the reference name and reads the text key from column
      // 3, both counted from 0. A row whose key has no localised text doesn't end the search.
      if (const std::string display = ui_table_lookup(*content, "mp/statstable.csv", 4, key, 3); !display.empty())
        if (std::string name = localize_text(*content, "@" + display); name != display) return name;
      // Drops the last part and tries again: "m16_acog_mp" is looked up as "m16_acog", then as
      // "m16". A name with no underscore left ends the loop.
      const std::size_t cut = key.rfind('_');
      if (cut == std::string_view::npos) break;
      key = key.substr(0, cut);
    }
  }
  return std::string(label);
}

std::string killcam_kill_line(const KillcamCaption& c) {
  return c.killer + "  [" + c.weapon + (c.headshot ? " HS" : "") + "]  " + c.victim;
}

void hud_killcam_overlay(HudPainter& painter, const KillcamCaption& caption,
                         std::optional<std::string_view> use_label) {
  const Colour text = rgb255(236, 234, 226);
  const float title = tune::get(tunable::kKillcamTitleSize);
  const float size = tune::get(tunable::kKillcamTextSize);
  const std::string line = killcam_kill_line(caption);
  if (caption.skippable) {
    hud_draw_label(painter, caption.caption, 0, 70, 2, 1, title, 2, text, 0.5f, true);
    hud_draw_fill(painter, {-16, 70 + 0.62f * title, 32, 1.5f, 2, 1}, rgb255(115, 217, 89));
    hud_draw_label(painter, line, 0, -116, 2, 3, size, 1, text, 0.5f, true);
    std::string prompt = panel_localized(painter.content, "PLATFORM_PRESS_TO_SKIP", "Press [{+activate}] to skip");
    // The fallback holds the same placeholder as the localised text, so the button name goes in
    // either way.
    base::replace_all(prompt, "[{+activate}]", use_label ? *use_label : std::string_view("F"));
    hud_draw_label(painter, prompt, 0, -96, 2, 3, 0.8f * size, 0, rgb255(169, 170, 159), 0.5f, true);
    return;
  }
  // At most 200 units a bar, so the two leave at least 80 of the 480 units of height between them.
  const float bars = std::clamp(tune::get(tunable::kKillcamBars), 0.0f, 200.0f);
  const float bar_alpha = std::clamp(tune::get(tunable::kKillcamBarAlpha), 0.0f, 1.0f);
  if (bars > 0) {
    hud_draw_image(painter, "white", {0, 0, 640, bars, 4, 4}, rgb255(7, 9, 10, bar_alpha), std::nullopt, 0, true);
    hud_draw_image(painter, "white", {0, 480 - bars, 640, bars, 4, 4}, rgb255(7, 9, 10, bar_alpha), std::nullopt, 0,
                   true);
  }
  // The caption is centred in the top bar and the kill line in the bottom one: with bars of 54
  // they sit 27 units from the edges.
  hud_draw_label(painter, caption.caption, 0, bars / 2, 2, 1, title, 2, text, 0.5f, false);
  hud_draw_label(painter, line, 0, -bars / 2, 2, 3, size, 1, text, 0.5f, false);
}

EndWord end_screen_word(const MatchResult& result, const std::optional<LocalViewer>& viewer) {
  // This test comes first because the next line reads the winner without checking it. An outcome
  // of 255 would pass as a defeat in a team match, so the match must be decided before the call.
  if (!viewer || result.outcome == 2 || (result.free_for_all && !result.winner)) return EndWord::Draw;
  if (result.free_for_all) return *result.winner == viewer->name ? EndWord::Victory : EndWord::Defeat;
  return result.outcome == viewer->side ? EndWord::Victory : EndWord::Defeat;
}

std::string_view end_word_text(EndWord word) {
  switch (word) {
    case EndWord::Victory: return "VICTORY";
    case EndWord::Defeat: return "DEFEAT";
    case EndWord::Draw: break;
  }
  return "DRAW";
}

float end_screen_progress(float end_time, float final_killcam_end, float now) {
  // The slide waits for whichever ended later. Before any final killcam its end is negative
  // infinity, so the match's end counts.
  const float start = std::max(end_time, final_killcam_end);
  const float p = std::clamp((now - start - tune::get(tunable::kEndscreenDelay)) / 0.4f, 0.0f, 1.0f);
  // Fast at first, then slowing: halfway through the 0.4 s, p is 0.5 and the result 1 - 0.125 =
  // 0.875.
  return 1 - (1 - p) * (1 - p) * (1 - p);
}

std::string end_word_display(const assets::ContentHandle& content, EndWord word) {
  const std::string_view w = end_word_text(word);
  // The English word builds the key and is also the fallback, so a missing "MP_DRAW" still reads
  // DRAW.
  std::string text = base::utf8_upper(panel_localized(content, "MP_" + std::string(w), w));
  while (!text.empty() && text.back() == '!') text.pop_back();
  return text;
}

void hud_end_screen(HudPainter& painter, const MatchResult& result, const std::optional<LocalViewer>& viewer,
                    float final_killcam_end, float now) {
  const EndWord word = end_screen_word(result, viewer);
  Rgb c{};
  switch (word) {
    case EndWord::Victory: c = hud_colour(tunable::kScoreboardFriendlyColour); break;
    case EndWord::Defeat: c = hud_colour(tunable::kScoreboardEnemyColour); break;
    case EndWord::Draw: c = hud_colour(tunable::kScoreboardFfaColour); break;
  }
  const float q = end_screen_progress(result.end_time, final_killcam_end, now);
  const float y = tune::get(tunable::kEndscreenY), h = tune::get(tunable::kEndscreenHeight);
  const float dim = tune::get(tunable::kEndscreenDim);
  hud_draw_image(painter, "white", {0, 0, 640, 480, 4, 4}, {0, 0, 0, q * dim}, std::nullopt, 0, false);
  hud_draw_image(painter, "white", {0, y, 640, h, 4, 1}, {0, 0, 0, 0.55f * q}, std::nullopt, 0, true);
  hud_draw_fill(painter, {0, y, 640, 0.6f, 4, 1}, {c[0], c[1], c[2], 0.8f * q});
  hud_draw_fill(painter, {0, y + h - 0.6f, 640, 0.6f, 4, 1}, {c[0], c[1], c[2], 0.35f * q});
  // The two lines slide in from opposite sides: at q = 0.875 they are 2.25 units either side of
  // the centre, and at 1 both are centred.
  hud_draw_label(painter, "MATCH OVER", -18 * (1 - q), y + 0.27f * h, 2, 1, tune::get(tunable::kEndscreenLabelSize),
                 1, {1, 1, 1, 0.75f * q}, 0.5f, true);
  hud_draw_label(painter, end_word_display(painter.content, word), 18 * (1 - q), y + 0.62f * h, 2, 1,
                 tune::get(tunable::kEndscreenSize), 2, {c[0], c[1], c[2], q}, 0.5f, true);
}

}  // namespace ui::hud
