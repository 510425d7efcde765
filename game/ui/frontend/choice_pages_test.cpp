// The kill-streak choice and profile screens: ticks, cards and the status
// line by what is chosen; the profile rows, where the Manage rows go, the
// detail profile and the sentence under it.
#include "drelk/generic/menu.hpp"
#include "game/ui/frontend/choice_pages.hpp"

#include <gtest/gtest.h>

#include "game/ui/frontend/lists.hpp"
#include "game/ui/frontend/frontend_test_support.hpp"
#include "game/ui/state_ops.hpp"

namespace ui::frontend {
namespace {

using testing_support::drew_letters;
using testing_support::fixed_font_state;
using testing_support::joined_letters;
using testing_support::image_count;

using testing_support::entry_of;
std::size_t index_of(const OpenMenu& e, std::string_view name) {
  for (std::size_t i = 0; i < e.menu->items.size(); ++i)
    if (e.menu->items[i].window.name == name) return i;
  ADD_FAILURE() << name;
  return 0;
}

TEST(StreaksScreen, StatusLine) {
  EXPECT_EQ(streak_status_text(true, 3), "Chosen. Select to take it out.");
  EXPECT_EQ(streak_status_text(false, 2), "Select to add it.");
  EXPECT_EQ(streak_status_text(false, 0), "Select to add it.");
  EXPECT_EQ(streak_status_text(false, 3), "Select to swap it for your last one.");
}

TEST(StreaksScreen, TicksCardsAndTheFocusedKind) {
  struct Case {
    std::vector<std::pair<std::int32_t, std::int32_t>> stats;
    std::optional<std::string> focus;
    std::vector<std::string> drawn, absent;
    std::vector<std::size_t> images;  // "ks:" quads per kind, rows and panel
  } cases[] = {
      // No stored choice: UAV, Airstrike and Helicopter, three cards.
      {{}, std::nullopt, {"3CHOSEN", "YOURKILLSTREAKS"}, {}, {2, 1, 2, 1, 2}},
      {{}, "cac_back", {"3CHOSEN", "YOURKILLSTREAKS"}, {}, {2, 1, 2, 1, 2}},
      // A choice made, then emptied: no card.
      {{{6953, 1}}, std::nullopt, {"0CHOSEN", "YOURKILLSTREAKS"}, {}, {1, 1, 1, 1, 1}},
      // Two chosen: an unchosen kind can be added; the focused kind fills the panel.
      {{{6953, 1}, {6950, 2}, {6951, 4}}, "streak_uav", {"2CHOSEN", "Selecttoaddit.", "Showsenemies"},
       {"YOURKILLSTREAKS"}, {2, 1, 1, 1, 1}},
      {{}, "streak_sentry_gun", {"Selecttoswapitforyourlastone.", "6kills"}, {}, {1, 1, 1, 2, 1}},
      {{}, "streak_airstrike", {"Chosen.Selecttotakeitout."}, {}, {1, 1, 2, 1, 1}},
  };
  for (const Case& k : cases) {
    UiRecords ui = fixed_font_state();
    for (auto [index, value] : k.stats) ui.stats.stats[index] = value;
    const OpenMenu e = entry_of(build_next_streaks_menu(), "next_streaks");
    if (k.focus) {
      ui.core.focus_menu = "next_streaks";
      ui.core.focus_item = index_of(e, *k.focus);
    }
    std::vector<draw::DrawCommand> list;
    draw_next_streaks(ui.core, ui.stats, ui.content.content, e, 1920, 1080, list);
    const std::string letters = joined_letters(list);
    const std::string label = k.focus.value_or("none");
    for (const auto& t : k.drawn) EXPECT_TRUE(drew_letters(letters, t)) << label << ": " << t;
    for (const auto& t : k.absent) EXPECT_FALSE(drew_letters(letters, t)) << label << ": " << t;
    for (std::uint8_t kind = 0; kind < 5; ++kind)
      EXPECT_EQ(image_count(list, "ks:" + std::string(streak_identifier(kind))), k.images[kind])
          << label << " kind " << int(kind);
  }
  // Another menu draws nothing.
  UiRecords ui = fixed_font_state();
  Menu other = build_next_streaks_menu();
  other.window.name = "next_modes";
  std::vector<draw::DrawCommand> list;
  draw_next_streaks(ui.core, ui.stats, ui.content.content, entry_of(other, "next_modes"), 1920, 1080, list);
  EXPECT_TRUE(list.empty());
}

TEST(ProfilesScreen, Explanations) {
  EXPECT_EQ(profile_explanation("profile_new", "Ann", true),
            "Start a new profile from rank one, with Harnak's unlocks and your settings.");
  EXPECT_EQ(profile_explanation("profile_delete", "Ann", true), "Delete Ann? It's kept in the deleted folder, not erased.");
  EXPECT_EQ(profile_explanation("profile_ann", "Ann", false), "Select to play as this profile: its rank, classes and settings.");
  EXPECT_EQ(profile_explanation("", "Ann", true), "Your progress, classes and settings are saved here.");
}

std::vector<profiles::ProfileEntry> some_profiles(std::size_t n) {
  std::vector<profiles::ProfileEntry> out;
  for (std::size_t i = 0; i < n; ++i) out.push_back({"p" + std::to_string(i), "Name" + std::to_string(i), 0});
  return out;
}

TEST(ProfilesScreen, DetailProfile) {
  const auto list = some_profiles(12);
  EXPECT_EQ(profile_detail_index(list, "profile_p3", "p5"), 3u);
  EXPECT_EQ(profile_detail_index(list, "profile_delete", "p5"), 5u);
  EXPECT_EQ(profile_detail_index(list, std::nullopt, "missing"), 0u);
  // Only the ten shown profiles count.
  EXPECT_EQ(profile_detail_index(list, "profile_p11", "p11"), 0u);
  EXPECT_EQ(profile_detail_index({}, "profile_p0", ""), 0u);
}

TEST(ProfilesScreen, RowsManageRowsAndPanel) {
  struct Case {
    std::size_t profiles;
    std::string active, selected;
    std::optional<std::string> focus;
    float manage_y;
    std::vector<std::string> drawn, absent;
  } cases[] = {
      // The menu holds nine profile rows: the page paints those, and Manage
      // stands over the New Profile item (266 + 50 x 9 = 682 + 34).
      {11, "p0", "", std::nullopt, 682, {"Name8", "INUSE", "Yourprogress"}, {"Name9", "Name10"}},
      {0, "", "", std::nullopt, 232, {"NewProfile"}, {"INUSE", "Yourprogress", "Select to play"}},
      // Delete focused: the selected profile is detailed and named.
      {3, "p0", "p2", "profile_delete", 382, {"DeleteName2?", "NAME2"}, {"INUSE"}},
      // No "profile.txt": nobody in use.
      {3, "", "", "profile_p1", 382, {"PROFILE", "Selecttoplayasthisprofile"}, {"INUSE"}},
  };
  for (const Case& k : cases) {
    UiRecords ui = fixed_font_state();
    dvar_set(ui.core, ui.stats, "ui_profile_selected", k.selected);
    const auto list_of = some_profiles(k.profiles);
    Menu source;
    const OpenMenu e = entry_of(build_next_profiles_menu_from(source, list_of), "player_profile");
    if (k.focus) {
      ui.core.focus_menu = "player_profile";
      ui.core.focus_item = index_of(e, *k.focus);
    }
    std::vector<draw::DrawCommand> list;
    draw_next_profiles_page(ui.core, ui.stats, ui.content.content, e, 1920, 1080, list, list_of, k.active);
    const std::string letters = joined_letters(list);
    for (const auto& t : k.drawn) EXPECT_TRUE(drew_letters(letters, t)) << k.profiles << ": " << t;
    for (const auto& t : k.absent) EXPECT_FALSE(drew_letters(letters, t)) << k.profiles << ": " << t;
    // The "Manage" divider starts one unit under its label's y.
    bool manage = false;
    for (const auto& q : testing_support::quads_of(list, "next:panels/divider"))
      manage = manage || (std::abs(q.y - (k.manage_y + 1)) < 0.6f && q.x > 96 && q.x < 400);
    EXPECT_TRUE(manage) << k.profiles << " profiles: no divider at " << k.manage_y;
  }
}

}  // namespace
}  // namespace ui::frontend
