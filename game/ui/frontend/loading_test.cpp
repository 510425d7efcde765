// The loading card: how its progress eases and when it starts over, the tip
// rotation, the texts (progress, chips, title) and what an unknown mode and
// a wide window leave out or crop.
#include "drelk/generic/ui_zone.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/frontend/loading.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "game/ui/frontend/frontend_test_support.hpp"

namespace ui::frontend {
namespace {

using testing_support::entries_of;
using testing_support::fixed_font_state;
using testing_support::quads_of;

// Mode 0 replaces the default 255, so the mode's line and chips are in play; both limits stay 0
// unless a test sets them.
LoadingCardInfo info_for(std::string map, bool loading) {
  LoadingCardInfo i;
  i.map = std::move(map);
  i.loading = loading;
  i.mode = 0;
  return i;
}

// The clock stands still here, so the easing goes by calls and not by time. Each call covers a
// quarter of what is left: toward 0.08 while waiting, from 0 to 0.02 and then by 0.06 * 0.25 to
// 0.035.
TEST(LoadingCard, ProgressEasesTowardItsTargetAndNeverGoesBack) {
  LoadingCardState s;
  const auto waiting = info_for("mp_drillyard", false);
  EXPECT_FLOAT_EQ(loading_card_advance(s, waiting, 1, 0, 0).shown, 0.02f);
  EXPECT_FLOAT_EQ(loading_card_advance(s, waiting, 1, 0, 0).shown, 0.02f + 0.06f * 0.25f);
  for (int i = 0; i < 60; ++i) loading_card_advance(s, waiting, 1, 0, 0);
  EXPECT_NEAR(s.shown, 0.08f, 1e-4);

  const auto loading = info_for("mp_drillyard", true);
  const float before = s.shown;
  // With the load begun and the world half settled the target is 0.575. From about 0.08 one call
  // adds a quarter of 0.495, which gives about 0.204.
  EXPECT_NEAR(loading_card_advance(s, loading, 2, 0.5f, 0).shown, before + (0.575f - before) * 0.25f, 1e-5);
  for (int i = 0; i < 80; ++i) loading_card_advance(s, loading, 2, 0.5f, 0);
  const float high = s.shown;
  EXPECT_NEAR(high, 0.575f, 1e-3);
  // A settle of 0.1 aims below the bar's place, so the bar must hold its value instead of easing
  // down.
  EXPECT_FLOAT_EQ(loading_card_advance(s, loading, 2, 0.1f, 0).shown, high);  // settle going back
}

// A state goes on for the same map if the load has begun or the bar is not past half way. The pair
// at 0.6 differs in `loading` alone: waiting again after 0.6 means that a new load has started.
TEST(LoadingCard, StartsOverForAnotherMapOrALoadPastHalfWay) {
  struct Case {
    std::string stored;
    float shown;
    std::string map;
    bool loading;
    bool continues;
  } cases[] = {
      {"mp_a", 0.4f, "mp_a", false, true},
      {"mp_a", 0.6f, "mp_a", true, true},
      {"mp_a", 0.6f, "mp_a", false, false},  // a new load of the same map
      {"mp_a", 0.3f, "mp_b", true, false},
  };
  for (const Case& k : cases) {
    LoadingCardState s;
    s.map = k.stored;
    s.shown = k.shown;
    // The start time serves as a marker: the call below is made at time 10, so a start still at 1
    // shows that the state was kept.
    s.start = 1;
    s.seed = 5;
    loading_card_advance(s, info_for(k.map, k.loading), 10, 0, 3);
    EXPECT_EQ(s.start == 1, k.continues) << k.stored << " " << k.shown << " " << k.map;
    EXPECT_EQ(s.shown >= k.shown, k.continues);
  }
  LoadingCardState fresh;
  loading_card_advance(fresh, info_for("mp_a", false), 2.5, 0, 0);
  // The seed is the start time in whole milliseconds times a constant: 2.5 s gives 2500. The
  // product is beyond 32 bits, hence the 64-bit literals.
  EXPECT_EQ(fresh.seed, 2500ull * 2654435761ull);
}

// The index is the seed plus the full 7-second turns since the start, wrapped at the number of
// tips. With seed 10 and 11 tips, 6.9 s is still turn 0 and gives 10; 7 s is turn 1 and gives 11,
// which wraps to 0. Without tips there is nothing to wrap by, so no index comes back.
TEST(LoadingCard, TipsTurnEverySevenSecondsFromTheSeed) {
  LoadingCardState s;
  s.map = "mp_a";
  s.start = 100;
  s.seed = 10;
  const auto i = info_for("mp_a", true);
  EXPECT_EQ(loading_card_advance(s, i, 100, 0, 11).tip, 10u);
  EXPECT_EQ(loading_card_advance(s, i, 106.9, 0, 11).tip, 10u);
  EXPECT_EQ(loading_card_advance(s, i, 107, 0, 11).tip, 0u);
  EXPECT_FALSE(loading_card_advance(s, i, 107, 0, 0).tip);
}

TEST(LoadingCard, Texts) {
  EXPECT_EQ(loading_progress_text(0.9995f), "Ready");
  // Percentages are cut off and not rounded, so 99.8 stays at 99 and the card can't claim 100
  // before "Ready". 0.02f lies just under 0.02: times 100 it rounds to 2 in float, while a product
  // in double would be cut to 1.
  EXPECT_EQ(loading_progress_text(0.998f), "Loading  99%");
  EXPECT_EQ(loading_progress_text(0.02f), "Loading  2%");

  // A limit of 0 gives no chip, the time comes before the score, and 630 s, which is 10.5 minutes,
  // shows as 11. Mode 255 suppresses the chips even when both limits are set.
  struct Chips {
    float time;
    std::uint32_t score;
    std::uint8_t mode;
    std::vector<std::string> chips;
  } chips[] = {{0, 7500, 0, {"7500 to win"}}, {600, 0, 0, {"10 min"}}, {630, 75, 3, {"11 min", "75 to win"}},
               {600, 75, 255, {}}};
  for (const Chips& k : chips) {
    LoadingCardInfo i;
    i.time_limit = k.time;
    i.score_limit = k.score;
    i.mode = k.mode;
    EXPECT_EQ(loading_card_chips(i), k.chips) << k.time << " " << k.score;
  }

  // A mission title wins over the map's built-in one. Otherwise the words after "mp_" are used,
  // wherever it stands in the key, with spaces for underscores and a capital first. A key without
  // "mp_", or with nothing after it, gives an empty title.
  struct Title {
    std::string map;
    std::optional<std::string> mission;
    std::string title;
  } titles[] = {{"mp_drillyard", std::nullopt, "Drill Yard"},
                {"mp_drillyard", "Crossing", "Crossing"},
                {"mp_some_new_map", std::nullopt, "Some new map"},
                {"user_mp_x", std::nullopt, "X"},
                {"nomap", std::nullopt, ""},
                {"endsmp_", std::nullopt, ""}};
  for (const Title& k : titles) EXPECT_EQ(loading_card_title(k.map, k.mission), k.title) << k.map;
}

TEST(LoadingCard, TheBaseGameTipsComeFirst) {
  auto content = std::make_shared<UiContent>();
  StringTable t;
  t.name = "mp/didyouknow.csv";
  t.column_count = 2;
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"1", "@DYK_ONE"},        // a number, then the key: the key's text
      {"2", ""},                // no key: nothing
      {" @@DYK_TWO ", "@DYK_ONE"},  // the first key cell only, its "@"s dropped
      {"3", "DYK_UNKNOWN"},     // no translation: the key keeps its underscores
      {"4", "DYK_SHORT"},       // 12 bytes or fewer
      {"5", "DYK_RANKED"},      // a feature this game does not have
      {"6", "dyk_lower"},       // no capital letter: not a key
  };
  // The cells lie in one flat list, two a row, so the row count has to grow together with them.
  for (const auto& [a, b] : rows) {
    t.values.push_back(a);
    t.values.push_back(b);
    ++t.row_count;
  }
  content->string_tables[t.name] = t;
  content->localized["DYK_ONE"] = "Grenades bounce.";
  content->localized["DYK_TWO"] = "Claymores face their planter's way.";
  // This text is exactly 12 bytes long, the longest length that is still turned down.
  content->localized["DYK_SHORT"] = "Twelve bytes";
  content->localized["DYK_RANKED"] = "Ranked matches pay double.";
  content->localized["DYK_LOWER"] = "Lower-case keys are not keys.";
  UiRecords ui = fixed_font_state(content);
  const auto tips = loading_card_tips(ui.content.content);
  // Two of the seven rows give a tip; the other ten are the built-in ones, which start at index 2.
  ASSERT_EQ(tips.size(), 12u);
  EXPECT_EQ(tips[0], "Grenades bounce.");
  EXPECT_EQ(tips[1], "Claymores face their planter's way.");
  EXPECT_EQ(tips[2], "Create a Class lets you pick three kill streaks; they're earned in order of kills.");
  // A range of rows: only those.
  LoadingTips some(ui.content.content, content->string_tables.at(t.name), 2, 4);
  // The end is exclusive, so the range holds rows 2 and 3. Row 2 gives its tip; row 3 has no
  // translation, and nothing follows.
  EXPECT_EQ(some.next(), std::optional<std::string>("Claymores face their planter's way."));
  EXPECT_EQ(some.next(), std::nullopt);
}

TEST(LoadingCard, TipsAboutMissingFeaturesAreLeftOut) {
  // The match heeds case, so "Unranked" is not caught by "Ranked" and needs a check of its own.
  for (const char* text : {"Old School mode", "Use voice chat", "Ranked play", "Unranked play", "Make your own game mode",
                           "Host your own server"})
    EXPECT_FALSE(tip_allowed(text)) << text;
  EXPECT_TRUE(tip_allowed("old school is fine in lower case"));
}

TEST(LoadingCard, AnUnknownModeDrawsNoModeLineNoDescriptionAndNoChips) {
  UiRecords ui = fixed_font_state();
  LoadingCardInfo known = info_for("mp_drillyard", true);
  known.time_limit = 600;
  known.score_limit = 75;
  LoadingCardInfo unknown = known;
  unknown.mode = 255;
  LoadingCardState card;
  // Every text entry is followed by a bar. Letter-spaced text arrives as one entry a letter
  // without its spaces, so "10 min" reads "1|0|m|i|n", while the description stays in one piece.
  auto texts = [&](const LoadingCardInfo& i) {
    std::string all;
    for (const auto& t :
         entries_of<draw::Text>(draw_next_loading_screen(ui.core, ui.stats, ui.content.content, i, 1920, 1080, card)))
      all += t.text + "|";
    return all;
  };
  const std::string with = texts(known), without = texts(unknown);
  EXPECT_NE(with.find("1|0|m|i|n"), std::string::npos);
  EXPECT_NE(with.find("Two teams."), std::string::npos);
  EXPECT_EQ(without.find("1|0|m|i|n"), std::string::npos);
  EXPECT_EQ(without.find("Two teams."), std::string::npos);
  EXPECT_EQ(without.find("T|E|A|M"), std::string::npos);
}

TEST(LoadingCard, AMissionShowsItsBriefingAndNoLimits) {
  UiRecords ui = fixed_font_state();
  LoadingCardInfo mission = info_for("sp_outpost", true);
  mission.mode = 255;
  mission.score_limit = 4294967295u;  // a mission's match has no limit
  mission.briefing = "Reach the outpost.";
  std::string all;
  LoadingCardState card;
  for (const auto& t : entries_of<draw::Text>(
           draw_next_loading_screen(ui.core, ui.stats, ui.content.content, mission, 1920, 1080, card)))
    all += t.text + "|";
  EXPECT_NE(all.find("B|R|I|E|F|I|N|G"), std::string::npos) << all;
  // One word is looked for, so the check holds wherever the briefing's lines break.
  EXPECT_NE(all.find("Reach"), std::string::npos) << all;
  EXPECT_EQ(all.find("4294967295"), std::string::npos) << all;
  EXPECT_EQ(all.find("T|E|A|M"), std::string::npos) << all;
}

// The picture counts as 4:3 and fills the window's width, so a wider window loses equal strips at
// top and bottom. At 1920 x 1080 the part kept is (4/3) / (16/9) = 0.75, which leaves 0.125 off
// each end.
TEST(LoadingCard, TheBackgroundPictureIsCroppedToTheWindowShape) {
  UiRecords ui = fixed_font_state();
  struct Case {
    float w, h, v0;
  } cases[] = {{1440, 1080, 0}, {1920, 1080, 0.125f}, {2520, 1080, 0.5f - 0.5f * (4.0f / 3.0f) / (2520.0f / 1080.0f)}};
  LoadingCardState card;
  for (const Case& k : cases) {
    const auto list = draw_next_loading_screen(ui.core, ui.stats, ui.content.content, info_for("mp_drillyard", false),
                                               k.w, k.h, card);
    const auto pictures = quads_of(list, "loadscreen_mp_drillyard");
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_NEAR(pictures[0].t0, k.v0, 1e-5) << k.w;
    EXPECT_NEAR(pictures[0].t1, 1 - k.v0, 1e-5) << k.w;
    EXPECT_FLOAT_EQ(pictures[0].w, k.w);
  }
  EXPECT_NEAR(1 - 2 * (0.5f - 0.5f * (4.0f / 3.0f) / (2520.0f / 1080.0f)), 0.5714f, 1e-3);  // 21:9 keeps 57 %
}

}  // namespace
}  // namespace ui::frontend
