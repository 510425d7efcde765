/*
 * Tests the overlay's two layouts, the naming of the weapon in the kill line, and the end screen's
 * word, timing and drawing. The naming and word cases call the functions directly, while the
 * drawing cases paint through a PanelFixture and read back the recorded texts and images. Tunables
 * that a case depends on are set before the call that reads them; the others keep their defaults.
 */
#include "game/ui/hud/killcam_overlay.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "game/ui/hud/panel_test_support.hpp"
#include "game/weapons/stats.hpp"
#include "game/ui/record_set.hpp"

namespace ui::hud {
namespace {

using testing_support::PanelFixture;
// Stands for no final killcam played yet; the match's end is later than this, so it alone starts
// the slide.
constexpr float kNever = -std::numeric_limits<float>::infinity();

// The headshot flag is set, so the expected kill lines carry " HS".
KillcamCaption caption(bool skippable) {
  return {skippable ? "KILLCAM" : "FINAL KILLCAM", "Alpha", "Bravo", "Rifle", true, skippable};
}

TEST(KillcamOverlay, SkippableReplayCaptionLineAndPrompt) {
  struct Case {
    std::optional<std::string_view> use;
    const char* prompt;
  };
  const Case cases[] = {{std::nullopt, "Press F to skip"}, {"E", "Press E to skip"}};
  for (const Case& c : cases) {
    PanelFixture f;
    auto p = f.painter();
    hud_killcam_overlay(p, caption(true), c.use);
    EXPECT_EQ(f.text_strings(), (std::vector<std::string>{"KILLCAM", "Alpha  [Rifle HS]  Bravo", c.prompt}));
    // Fills are recorded as images named "white". Just one of them shows that the skippable layout
    // paints no letterbox bars.
    EXPECT_EQ(f.images_named("white").size(), 1u);  // the accent bar
  }
}

TEST(KillcamOverlay, FinalKillcamLetterboxBars) {
  struct Case {
    float bars;
    float height;
  };
  // The height 54 is used as it is, 500 is cut to 200, and -5 becomes 0, at which no bar is
  // painted at all.
  const Case cases[] = {{54, 54}, {500, 200}, {-5, 0}};
  for (const Case& c : cases) {
    PanelFixture f;
    f.tune("killcam.bars", c.bars);
    auto p = f.painter();
    hud_killcam_overlay(p, caption(false), std::nullopt);
    const auto bars = f.images_named("white");
    ASSERT_EQ(bars.size(), c.height > 0 ? 2u : 0u) << c.bars;
    for (const auto& b : bars) EXPECT_FLOAT_EQ(b.h, c.height);
    if (!bars.empty()) {
      // The second image is the lower bar, which must end at the bottom of the 480-high view.
      EXPECT_FLOAT_EQ(bars[1].y, 480 - c.height);
    }
    EXPECT_EQ(f.text_strings(), (std::vector<std::string>{"FINAL KILLCAM", "Alpha  [Rifle HS]  Bravo"}));
  }
}

// The killcam names what made the kill as a player reads it, not by the
// weapon files' internal names.
TEST(KillcamOverlay, TheKillLineNamesTheWeaponByItsDisplayName) {
  PanelFixture f;
  f.localize("WEAPON_AK47_MP", "AK-47");
  weapons::WeaponStats ak;
  ak.name = "ak47_mp";
  ak.label = "ak47";
  // The case differs from the localised key on purpose: the lookup has to match them regardless.
  ak.display_name = "WEAPON_ak47_mp";
  // Has no display name, so its kills fall through to the label.
  weapons::WeaponStats unnamed;
  unnamed.name = "m16_mp";
  unnamed.label = "m16";
  struct Case {
    const char* label;
    const weapons::WeaponStats* held;
    const char* want;
  };
  // The streak, knife and bomb labels win even with the rifle in hand, and "RPG-7" isn't credited
  // to the rifle because it matches neither of its names. The last case keeps its "_mp": the
  // suffix is cut for the lookup only.
  const Case cases[] = {
      {"cobra_20mm_mp", &ak, "Helicopter"}, {"artillery_mp", nullptr, "Airstrike"},
      {"sentry_minigun_mp", &ak, "Sentry Gun"}, {"care_package", nullptr, "Care Package"},
      {"knife", &ak, "Knife"},              {"briefcase_bomb_mp", nullptr, "Bomb"},
      {"ak47_mp", &ak, "AK-47"},            {"ak47", &ak, "AK-47"},
      {"Frag Grenade", &ak, "Frag Grenade"}, {"RPG-7", &ak, "RPG-7"},
      {"m16", &unnamed, "m16"},              {"m16_mp", nullptr, "m16_mp"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(kill_weapon_display_name(f.state.content.content, c.label, c.held), c.want) << c.label;
}

// Without the killer's gun record, as a guest sees another's kill, the
// stats table names the gun (an attachment's variant by its gun); a label
// it does not know is shown as it stands.
TEST(KillcamOverlay, TheKillLineNamesAGunWithoutItsRecordFromTheStatsTable) {
  PanelFixture f;
  f.localize("WEAPON_M16", "M16A4");
  // The fixture's content is shared as const, so the test copies it, adds the table and swaps the
  // copy in.
  auto content = std::make_shared<UiContent>(*f.state.content.content);
  drelk::zone::generic::StringTable stats;
  stats.name = "mp/statstable.csv";
  stats.column_count = 5;
  stats.row_count = 2;
  // Two rows of five cells, laid end to end: the reference name is in the last cell and the text
  // key in the one before.
  stats.values = {"61", "3061", "weapon_assault", "WEAPON_M16", "m16", "62", "3062", "weapon_pistol", "WEAPON_UNNAMED", "unnamed"};
  content->string_tables["mp/statstable.csv"] = stats;
  f.state.content.content = content;
  struct Case {
    const char* label;
    const char* want;
  };
  // "unnamed_mp" finds its row, but that row's key has no localised text; "g3_mp" has no row. Both
  // come back whole, suffix included.
  for (const Case& c : {Case{"m16", "M16A4"}, Case{"m16_mp", "M16A4"}, Case{"m16_acog_mp", "M16A4"},
                        Case{"unnamed_mp", "unnamed_mp"}, Case{"g3_mp", "g3_mp"}})
    EXPECT_EQ(kill_weapon_display_name(f.state.content.content, c.label, nullptr), c.want) << c.label;
}

TEST(EndScreen, OutcomeWordPerViewer) {
  const LocalViewer allies{0, "Ann"}, axis{1, "Bob"};
  struct Case {
    const char* what;
    MatchResult result;
    std::optional<LocalViewer> viewer;
    EndWord want;
  };
  // In the "Annie" case the outcome equals the viewer's side, yet the word is Defeat: a
  // free-for-all goes by the winner's whole name, not by the side.
  const Case cases[] = {
      {"allies won, allies viewer", {0, false, {}, 0}, allies, EndWord::Victory},
      {"allies won, axis viewer", {0, false, {}, 0}, axis, EndWord::Defeat},
      {"tie", {2, false, {}, 0}, allies, EndWord::Draw},
      {"no local player", {0, false, {}, 0}, std::nullopt, EndWord::Draw},
      {"free-for-all winner", {0, true, "Ann", 0}, allies, EndWord::Victory},
      {"free-for-all other winner", {0, true, "Annie", 0}, allies, EndWord::Defeat},
      {"free-for-all without winner", {2, true, std::nullopt, 0}, allies, EndWord::Draw},
  };
  for (const Case& c : cases) EXPECT_EQ(end_screen_word(c.result, c.viewer), c.want) << c.what;
}

TEST(EndScreen, SlideInAfterTheDelayAndTheFinalKillcam) {
  PanelFixture f;
  struct Case {
    float delay, end, killcam_end, now, q;
  };
  // The value 0.875 falls 0.2 s after the start, half of the slide. With a killcam end of 20, the
  // time 15 is after the match's end but still gives 0.
  const Case cases[] = {
      {0, 10, kNever, 10, 0},       {0, 10, kNever, 10.2f, 0.875f}, {0, 10, kNever, 11, 1},
      {2, 10, kNever, 11.9f, 0},    {2, 10, kNever, 12.2f, 0.875f}, {2, 10, kNever, 12.4f, 1},
      {0, 10, 20, 15, 0},           {0, 10, 20, 20.2f, 0.875f},
  };
  for (const Case& c : cases) {
    // Set for each case, because they share one fixture and the delay would carry over.
    f.tune("endscreen.delay", c.delay);
    EXPECT_NEAR(end_screen_progress(c.end, c.killcam_end, c.now), c.q, 1e-4) << c.delay << " " << c.now;
  }
}

TEST(EndScreen, LocalisedWordUpperCasedWithoutExclamations) {
  PanelFixture f;
  f.localize("MP_VICTORY", "Victoire!!");
  EXPECT_EQ(end_word_display(f.state.content.content, EndWord::Victory), "VICTOIRE");
  // The fixture has no text for "MP_DRAW", so the English word is shown.
  EXPECT_EQ(end_word_display(f.state.content.content, EndWord::Draw), "DRAW");
  MatchResult r{1, false, {}, 0};
  auto p = f.painter();
  // The viewer is on the winning side 1. One second after the end the slide is complete, so the
  // alphas below are at their full values.
  hud_end_screen(p, r, LocalViewer{1, "x"}, kNever, 1);
  EXPECT_EQ(f.text_strings(), (std::vector<std::string>{"MATCH OVER", "VICTOIRE"}));
  const auto whites = f.images_named("white");
  ASSERT_EQ(whites.size(), 4u);  // darkening, band, two rules
  EXPECT_FLOAT_EQ(whites[0].colour[3], 0.35f);
  constexpr float k = 1.0f / 255;
  EXPECT_NEAR(whites[2].colour[0], 92 * k, 1e-6);  // the friendly colour of a victory
}

}  // namespace
}  // namespace ui::hud
