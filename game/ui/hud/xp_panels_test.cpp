// The XP popup, the XP bar and the award notices: what each draws at a
// given age of the last gain, the bar's fill, ticks and flash, and which
// queued notice shows.
#include <cmath>

#include <gtest/gtest.h>

#include "drelk/generic/menu.hpp"
#include "game/ui/hud/panel_test_support.hpp"
#include "game/ui/hud/panels.hpp"
#include "game/ui/record_set.hpp"

namespace ui::hud {
namespace {

using testing_support::PanelFixture;

// Checks the HUD's XP bar, gain popup and award notices by drawing each one into a fixture's item
// list and reading back the images and texts. A test sets rank figures and the age of the last
// gain on a rig, runs a single draw function with a painter from the fixture, then looks at names,
// widths, colours and strings. The draw functions get their time from the inputs, so no clock runs
// and an age is exact. Items stay in the fixture between draws, so a test that draws again on the
// same rig must clear them first.
struct XpRig {
  PanelFixture f;
  HudState view;
  HudInputs in;
  // Both pointers lead to this rig's own state, so a copied rig would still point into the one it
  // was copied from.
  XpRig() {
    in.view = &view;
    in.shared = &view;
  }
  void stats(std::int32_t xp, std::int32_t from, std::int32_t to) {
    f.state.stats.stats = {{2301, xp}, {2351, from}, {2352, to}};
  }
  // Age is now minus the gain's time: an age of 0.3 gives now = 10.3 against a gain at 10.
  void gain(std::int32_t amount, float age) {
    view.xp_gain = amount;
    view.xp_time = 10;
    in.now = 10 + age;
  }
  // Clearing first keeps an earlier draw's images out of the result. The order matters to callers,
  // which take the first image as the background and the second as the fill.
  std::vector<draw::HudImage> bar() {
    f.items.clear();
    HudPainter p = f.painter();
    hud_xp_bar(p, in);
    return f.images_named("white");
  }
};

TEST(XpBar, FillSlidesInWithTheGain) {
  XpRig r;
  r.f.tune("xpbar.segments", 1);
  struct Case {
    std::int32_t xp, from, to, gain;
    float age, fill;  // the fill's share of the 640-pixel view
  };
  // In the first case half of the 0.6 second slide has passed and 100 * 0.5^3 = 12.5 XP is still
  // missing, so the bar shows 137.5, a fill of 0.375 or 240 pixels. In the last, 120 - 50 = 70
  // lies below the rank's start at 100, so the fill is held at 0.
  for (const Case& c : std::vector<Case>{
           {150, 100, 200, 100, 0.3f, (150 - 12.5f - 100) / 100},  // t = 0.5: 12.5 XP still to come
           {150, 100, 200, 100, 0.6f, 0.5f},                       // done sliding
           {150, 100, 200, 0, 5, 0.5f},
           {300, 300, 300, 10, 2, 1},                               // the top rank: full
           {120, 100, 200, 50, 0.0f, 0},                            // crossed into the rank: from empty
       }) {
    r.stats(c.xp, c.from, c.to);
    r.gain(c.gain, c.age);
    const auto white = r.bar();
    ASSERT_GE(white.size(), 1u);
    EXPECT_FLOAT_EQ(white[0].w, 640) << "background";
    if (c.fill > 0) {
      ASSERT_GE(white.size(), 2u);
      EXPECT_NEAR(white[1].w, std::max(std::round(640 * c.fill), 1.0f), 1) << c.xp << " " << c.age;
    } else {
      // With no fill the second white image may be something else, so the fill is looked for by
      // its red value.
      for (const auto& w : white) EXPECT_FALSE(w.colour[0] == 0.35f && w.colour[3] > 0) << "no fill at 0";
    }
  }
}

TEST(XpBar, TicksFlashAndWhenItHides) {
  XpRig r;
  r.stats(150, 100, 200);
  r.gain(0, 5);
  auto ticks = [](const std::vector<draw::HudImage>& white) {
    int n = 0;
    // A tick is told from the background by its width, at most 2 pixels. Ticks stand only between
    // segments, so n segments give n - 1.
    for (const auto& w : white) n += w.colour[0] == 0 && w.w <= 2 ? 1 : 0;
    return n;
  };
  EXPECT_EQ(ticks(r.bar()), 9) << "ten segments by default";
  r.f.tune("xpbar.segments", 1);
  EXPECT_EQ(ticks(r.bar()), 0);
  r.f.tune("xpbar.segments", 4);
  EXPECT_EQ(ticks(r.bar()), 3);
  // A gain that crossed the rank's start flashes a white band for 1.5 seconds.
  r.f.tune("xpbar.segments", 1);
  // 150 - 80 = 70 is under the rank's start at 100, so this gain crossed it; the gain of 20
  // further down began at 130, inside the rank.
  r.gain(80, 0.75f);
  auto band = [](const std::vector<draw::HudImage>& white) {
    for (const auto& w : white)
      if (w.colour[0] == 1 && w.w == 640) return true;
    return false;
  };
  EXPECT_TRUE(band(r.bar()));
  r.gain(80, 1.6f);
  EXPECT_FALSE(band(r.bar()));
  r.gain(20, 0.5f);
  EXPECT_FALSE(band(r.bar())) << "a gain inside the rank does not flash";
  for (auto hide : {&HudSwitches::hardcore, &HudSwitches::campaign, &HudSwitches::hub, &HudSwitches::xp_bar}) {
    XpRig h;
    h.stats(150, 100, 200);
    // The first three switches hide the bar when on, while xp_bar hides it when off, hence the
    // opposite value. Each pass has a fresh rig, so one switch alone is tested.
    h.in.switches.*hide = hide != &HudSwitches::xp_bar;
    EXPECT_TRUE(h.bar().empty());
  }
  XpRig second;
  second.in.slot = 1;
  EXPECT_TRUE(second.bar().empty()) << "only the first player's view";
}

TEST(XpPopup, PopsUpAndFades) {
  struct Case {
    float age;
    bool shown;
    float alpha;
  };
  for (const Case& c : std::vector<Case>{{0, true, 0.85f}, {0.15f, true, 0.85f}, {1.375f, true, 0.425f},
                                         {1.75f, true, 0}, {1.8f, false, 0}}) {
    XpRig r;
    r.gain(50, c.age);
    HudPainter p = r.f.painter();
    hud_xp_popup(p, r.in);
    const draw::Text* t = r.f.text("+50");
    // At 1.75 seconds the alpha has reached 0 and no text is expected, although that row is marked
    // as shown.
    EXPECT_EQ(t != nullptr, c.shown && c.alpha > 0) << c.age;
    if (t) {
      EXPECT_NEAR(t->colour[3], c.alpha, 1e-4) << c.age;
    }
  }
  // Bigger at the top of the pop than at rest.
  XpRig top, rest;
  top.gain(50, 0.15f);
  rest.gain(50, 0.5f);
  HudPainter a = top.f.painter(), b = rest.f.painter();
  hud_xp_popup(a, top.in);
  hud_xp_popup(b, rest.in);
  // The scales are read through pointers below, so a missing text must end the test here.
  ASSERT_TRUE(top.f.text("+50") && rest.f.text("+50"));
  EXPECT_NEAR(top.f.text("+50")->scale / rest.f.text("+50")->scale, 1.5f, 1e-3);
  XpRig none;
  none.gain(0, 0.1f);
  HudPainter c = none.f.painter();
  hud_xp_popup(c, none.in);
  EXPECT_TRUE(none.f.texts().empty()) << "no gain yet";
}

TEST(XpPopup, ScoreboardOnScreenHidesIt) {
  struct Case {
    bool board, killcam, shown;
  };
  for (const Case& c : std::vector<Case>{{false, false, true}, {true, false, false}, {true, true, true}}) {
    XpRig r;
    // Half a second is well within the popup's life, so only the board can be what hides it.
    r.gain(8, 0.5f);
    r.f.state.core.scoreboard_visible = c.board;  // held open, or the final board
    r.in.killcam = c.killcam;                // a replay hides the board
    HudPainter p = r.f.painter();
    hud_xp_popup(p, r.in);
    EXPECT_EQ(r.f.text("+8") != nullptr, c.shown) << c.board << c.killcam;
  }
}

TEST(AwardNotices, FirstDueNoticeOnly) {
  XpRig r;
  // The first two notices share a start, so the earlier in the queue wins and the second is never
  // seen.
  r.view.awards = {{"promoted!", "Corporal", "rank_icon", 100}, {"second", "same start", "", 100},
                   {"later", "waits", "", 104}};
  auto shown = [&](float now) {
    r.f.items.clear();
    r.in.now = now;
    HudPainter p = r.f.painter();
    hud_award_notices(p, r.in);
    return r.f.text_strings();
  };
  EXPECT_EQ(shown(99), std::vector<std::string>{}) << "not started yet";
  EXPECT_EQ(shown(101), (std::vector<std::string>{"PROMOTED!", "Corporal"}));
  EXPECT_EQ(r.f.images_named("rank_icon").size(), 1u);
  EXPECT_EQ(shown(104.5f), (std::vector<std::string>{"LATER", "waits"})) << "the second's age is past 4 seconds";
  EXPECT_TRUE(r.f.images_named("rank_icon").empty());
  // The last notice began at 104 and is 5 seconds old here, past its 4 seconds.
  EXPECT_EQ(shown(109), std::vector<std::string>{});
  r.in.switches.hardcore = true;
  // Time goes back from 109 to 101 and the first notice shows again, so drawing must leave expired
  // notices in the queue.
  EXPECT_EQ(shown(101).size(), 2u) << "drawn in hardcore too";
}

}  // namespace
}  // namespace ui::hud
