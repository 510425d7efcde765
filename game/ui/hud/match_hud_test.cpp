// The match HUD of a headless match on the sample map: the HUD update draws
// the score panel and, once a line arrives, the kill feed into the frame's
// HUD items.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <optional>
#include <string>

#include "engine/core/engine.hpp"
#include "game/campaign/campaign_flags.hpp"
#include "game/combat/pawn.hpp"
#include "game/hq/hub_flags.hpp"
#include "game/match/match.hpp"
#include "game/settle/settle.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/startup/game_app.hpp"
#include "game/ui/hud/hud_state.hpp"
#include "game/ui/hud/update.hpp"
#include "game/ui/input.hpp"
#include "game/ui/record_set.hpp"
#include "game/ui/sample_content_test_support.hpp"
#include "tools/sample_install/sample_install.hpp"
#include "tools/sample_install/ui.hpp"

namespace ui::hud {
namespace {

using namespace std::chrono_literals;

struct Env {
  Env(const char* name, std::string value) : name(name) {
    if (const char* old = std::getenv(name)) kept = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~Env() {
    if (kept) ::setenv(name, kept->c_str(), 1);
    else ::unsetenv(name);
  }
  const char* name;
  std::optional<std::string> kept;
};

std::vector<std::string> hud_texts(const eng::World& w) {
  std::vector<std::string> out;
  for (const auto& c : w.resource<HudState>().draw_entries)
    if (const auto* t = std::get_if<draw::Text>(&c)) out.push_back(t->text);
  return out;
}

bool has(const std::vector<std::string>& v, std::string_view s) { return std::find(v.begin(), v.end(), s) != v.end(); }

TEST(MatchHud, ScorePanelAndKillFeedOfAHeadlessMatch) {
  Env install("HARNAK_PATH", ui::testing_support::sample_install_dir().string());
  Env tuning("TARNWICK_TUNING", "/nonexistent-dir/tuning.txt");
  eng::App app;
  app.insert_resource(eng::TimeUpdateStrategy::manual_step(16ms));
  auto in = startup::read_startup_inputs(std::vector<std::string>{"--map", "mp_drillyard", "--bots", "0"});
  ASSERT_TRUE(in);
  startup::build_game_app(app, *in);
  auto& w = app.world();
  // The frame's HUD items are handed to the UI draw list within the frame;
  // the HUD update is run once more by hand to read them.
  // The class menu that opens at the spawn is answered as a player would.
  auto hud_frame = [&] {
    app.update();
    if (auto ui = try_menu_records_mut(w); ui && !ui->core.open.empty() && ui->core.open.back().name == "changeclass")
      menu_press_item_by_label(*ui, "ASSAULT");
    hud_update(w);
  };
  bool drawn = false;
  for (int frame = 0; frame < 600 && !drawn; ++frame) {
    hud_frame();
    drawn = w.has_resource<HudState>() && has(hud_texts(w), "0");
  }
  ASSERT_TRUE(drawn) << "no score panel in the HUD items: " << w.has_resource<HudState>() << " "
                     << (w.has_resource<HudState>() ? w.resource<HudState>().draw_entries.size() : 0) << " "
                     << (try_menu_records(w) ? menu_records(w).core.open.size() : 99) << " "
                     << (w.try_resource<match::MatchState>() != nullptr) << " " << hud_texts(w).size();
  // The classic score panel: two rows of scores and the timer line.
  const auto before = hud_texts(w);
  EXPECT_GE(std::count(before.begin(), before.end(), "0"), 2);
  EXPECT_TRUE(
      std::any_of(before.begin(), before.end(), [](const std::string& s) { return s.find(':') != std::string::npos; }));

  // The match clock runs once the settle gate has let the fresh match go.
  for (int frame = 0; frame < 600 && w.resource<settle::SettleGate>().closed; ++frame) hud_frame();
  ASSERT_FALSE(w.resource<settle::SettleGate>().closed);
  const float now = w.resource<eng::Time>().elapsed_secs();
  w.resource_mut<HudState>().notices.push_back(
      Notice{.parts = {NoticePart{NoticePart::Text{"Alpha", {1, 1, 1}}}, NoticePart{NoticePart::Icon{"killiconheadshot", 1}},
                       NoticePart{NoticePart::Text{"Bravo", {1, 1, 1}}}},
             .time = now});
  for (int frame = 0; frame < 30; ++frame) hud_frame();
  const auto after = hud_texts(w);
  EXPECT_TRUE(has(after, "Alpha"));
  EXPECT_TRUE(has(after, "Bravo"));
  bool icon = false;
  for (const auto& c : w.resource<HudState>().draw_entries)
    if (const auto* i = std::get_if<draw::HudImage>(&c); i && i->image == "killiconheadshot") icon = true;
  EXPECT_TRUE(icon);

  // A running mission's scripts hide the whole HUD with "compass" at "0" and
  // "ammocounterhide" at "1"; the flag alone, outside a mission, hides nothing.
  campaign::set_campaign_flag(w, &campaign::CampaignFlags::hud_hidden, true);
  hud_update(w);
  EXPECT_FALSE(w.resource<HudState>().draw_entries.empty());
  campaign::set_campaign_active(w, true);
  hud_update(w);
  EXPECT_TRUE(w.resource<HudState>().draw_entries.empty()) << "the scripts hid the HUD";
  campaign::set_campaign_flag(w, &campaign::CampaignFlags::hud_hidden, false);
  campaign::set_campaign_active(w, false);
  hud_update(w);
  EXPECT_FALSE(w.resource<HudState>().draw_entries.empty());

  // In the hub the match HUD's views show only inside the range and the
  // course; elsewhere the hub's own labels (its stations on this map) are all.
  w.insert_resource(hq::HubActive{true});
  w.insert_resource(hq::HubArmed{true});
  hud_update(w);
  const std::size_t armed = w.resource<HudState>().draw_entries.size();
  w.insert_resource(hq::HubArmed{false});
  hud_update(w);
  EXPECT_LT(w.resource<HudState>().draw_entries.size(), armed) << "the match HUD showed outside the hub's armed areas";
  w.insert_resource(hq::HubActive{false});
}

// Split screen: the scores key held by the second player shows the board in
// that player's half only, and the first player's held key only in the first
// half; the second player's flag does not outlive the frame's draw.
TEST(MatchHud, TheScoreboardShowsInTheViewOfThePlayerHoldingTheKey) {
  const auto dir = std::filesystem::temp_directory_path() / ("tarnwick-hud-board-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  ASSERT_TRUE(sample_install::write_sample_install(dir));
  ASSERT_TRUE(sample_install::write_sample_plain_menus(dir));
  Env install("HARNAK_PATH", dir.string());
  Env tuning("TARNWICK_TUNING", "/nonexistent-dir/tuning.txt");
  eng::App app;
  app.insert_resource(eng::TimeUpdateStrategy::manual_step(50ms));
  auto in = startup::read_startup_inputs(
      std::vector<std::string>{"--map", "mp_drillyard", "--bots", "0", "--splitscreen", "kbm,pad"});
  ASSERT_TRUE(in);
  startup::build_game_app(app, *in);
  auto& w = app.world();
  const auto second = [&]() -> std::optional<eng::Entity> {
    for (auto [e, ls] : w.query<const splitscreen::LocalSlot>(eng::With<combat::Pawn>{}))
      if (ls.slot == 1) return e;
    return std::nullopt;
  };
  for (int frame = 0; frame < 1200 && !(second() && w.resource<settle::SettleGate>().closed == false); ++frame)
    app.update();
  ASSERT_TRUE(second()) << "no second local pawn";
  const float mid = logical_window_size(w).second / 2;
  // How many of the frame's HUD entries lie in the upper and the lower half.
  const auto halves = [&](bool first_holds, bool second_holds) {
    menu_records_mut(w).core.scoreboard_visible = first_holds;
    auto& keys = w.get_mut<splitscreen::PlayerInput>(*second())->keys;
    if (second_holds) keys.press(eng::KeyCode::Tab);
    else keys.release(eng::KeyCode::Tab);
    hud_update(w);
    std::pair<std::size_t, std::size_t> n{0, 0};
    for (const auto& c : w.resource<HudState>().draw_entries)
      std::visit([&](const auto& e) { ++(e.y < mid ? n.first : n.second); }, c);
    EXPECT_EQ(menu_records(w).core.scoreboard_visible, first_holds) << "the first player's flag is put back";
    return n;
  };
  const auto none = halves(false, false);
  const auto first = halves(true, false);
  const auto lower = halves(false, true);
  EXPECT_GT(first.first, none.first) << "the first player's board shows in the upper half";
  EXPECT_EQ(first.second, none.second) << "and not in the second player's";
  EXPECT_EQ(lower.first, none.first) << "the second player's board stays out of the upper half";
  EXPECT_GT(lower.second, none.second) << "and shows in the lower one";
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace ui::hud
