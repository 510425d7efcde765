/*
 * Paints the kill streak page and the profile page, both with a list on the left and a panel on
 * the right that follows the focused item. Row positions are worked out here and not taken from
 * the menu's items, while focus is matched by item name, so whatever builds these menus must use
 * the same names and places. Both painters return at once for a menu of another name. The profile
 * painter is split in two: an outer function fetches the profiles and the active name, and an
 * inner one draws from what it is given.
 */
#include "game/ui/frontend/choice_pages.hpp"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "drelk/generic/menu.hpp"
#include "game/ui/frontend/kit.hpp"
#include "game/ui/frontend/lists.hpp"
#include "game/ui/frontend/tables.hpp"
#include "game/ui/frontend/widgets.hpp"
#include "game/ui/state_ops.hpp"
#include "game/ui/streaks.hpp"

namespace ui::frontend {
namespace {

constexpr NextTextStyle kCaption{16, 0.2f, 1, true};
constexpr NextTextStyle kRowExtra{18, 0.02f, 0, false};
constexpr NextTextStyle kBigName{56, 0.02f, 2, true};
constexpr NextTextStyle kCardName{26, 0, 1, false};
constexpr NextTextStyle kSmallCaps{13, 0.16f, 1, true};
constexpr NextTextStyle kDescription{22, 0, 0, false};
constexpr NextTextStyle kStatus{19, 0.02f, 0, false};
constexpr NextTextStyle kRankName{40, 0.02f, 2, true};
constexpr NextTextStyle kExplanation{20, 0, 0, false};
constexpr std::size_t kMaxStreaks = 3;
// Caps both the painted rows and the search for the profile to detail, so the two stay in step.
constexpr std::size_t kMaxProfiles = 10;
constexpr std::uint32_t kTickCell = 8;

// Indexed by streak kind, and its length also sets how many rows the page draws. A new kind needs
// its text here at the matching position.
constexpr std::array<std::string_view, 5> kStreakDescriptions = {
    "Shows enemies on the minimap for your team.",
    "A crate dropped by helicopter: a random kill streak or ammo.",
    "Three jets bomb where you mark on the map.",
    "A sentry gun you place, that fires at enemies it sees.",
    "An attack helicopter that hunts enemies for a while.",
};

std::string streak_image(std::uint8_t kind) { return "ks:" + std::string(streak_identifier(kind)); }
// The kill count follows from the kind's number: kind 0 reads "3 kills" and kind 4 reads "7
// kills". Reordering the kinds would change these texts.
std::string kills_text(std::uint8_t kind) { return fmt::format("{} kills", kind + 3); }

}  // namespace

// Words for the focused streak, with no effect on the choice itself. Being chosen is tested first,
// so a full set still offers to take a chosen one out. With two chosen, another reads as an
// addition, and with three as a swap.
std::string_view streak_status_text(bool chosen, std::size_t chosen_count) {
  if (chosen) return "Chosen. Select to take it out.";
  if (chosen_count < kMaxStreaks) return "Select to add it.";
  return "Select to swap it for your last one.";
}

void draw_next_streaks(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content,
                       const OpenMenu& entry, float width, float height, std::vector<draw::DrawCommand>& list) {
  if (!entry.menu || entry.menu->window.name != "next_streaks") return;
  NextCanvas c = next_canvas(core, stats, content, list, width, height);
  next_draw_loadout_backdrop(c);
  next_draw_standard_header(c, "Loadout  /  Create a Class", "Kill Streaks");
  const std::vector<std::uint8_t> chosen = streak_choices_from_stats(stats);
  next_draw_label_divider(c, 96, 192, 560,
                          fmt::format("Choose up to {}  \u00b7  {} chosen", kMaxStreaks, chosen.size()));
  const std::optional<std::string_view> focus = next_focused_name(core, entry);
  // Stays empty when the focus is on something other than a streak, and the panel then shows the
  // whole chosen set instead of one streak.
  std::optional<std::uint8_t> focused;
  for (std::uint8_t k = 0; k < kStreakDescriptions.size(); ++k) {
    // Rows are 56 tall and step by 62, so kind 2 starts at y 350.
    const NextRect r{96, 226 + 62 * static_cast<float>(k), 560, 56};
    const bool on = focus == std::optional<std::string_view>("streak_" + std::string(streak_identifier(k)));
    if (on) focused = k;
    next_draw_list_row(c, r, streak_display_name(k), on, std::nullopt);
    // A focused row pulls its right-hand content in by 36 units. The picture and the tick are
    // placed from this same value, so they move along with the text.
    const float xr = on ? 600 : 636, centre = r.y + r.h / 2;
    next_draw_text(c, xr, centre - 9, kRowExtra, kills_text(k), kMuted, Align::Right);
    const bool is_chosen = std::find(chosen.begin(), chosen.end(), k) != chosen.end();
    const NextRect square{xr - 130, centre - 20, 40, 40};
    // A streak that isn't chosen is drawn at half strength until focused. A chosen one keeps full
    // strength and gains the tick.
    if (!is_chosen) {
      next_draw_image(c, square, streak_image(k), {1, 1, 1, on ? 1.0f : 0.5f});
    } else {
      next_draw_image(c, square, streak_image(k), kWhite);
      next_draw_atlas_icon(c, "next:icons_menu", kTickCell, xr - 156, centre, 28.513975f, 21.6f, kAccent);
    }
  }
  next_draw_frame_panel(c, {826, 192, 998, 560}, 84, 1);
  if (!focused) {
    next_draw_text(c, 870, 228, kCaption, "Your kill streaks", kAccent, Align::Left);
    for (std::size_t j = 0; j < chosen.size(); ++j) {
      const std::uint8_t k = chosen[j];
      // Three cards fill the panel's inner width: they start at 870, about 1178.7 and about
      // 1487.3, and the last ends at about 1780. A fourth would cross the panel's right edge at
      // 1824. They follow the order of the choices, not of the kinds.
      const float x = 870 + 308.6666f * static_cast<float>(j);
      next_draw_nine_slice(c, {x, 282, 292.6666f, 292.6666f}, "next:panels/box_square", 130, 126, 30, 1, kWhite);
      next_draw_image(c, {x + 24, 306, 244.6666f, 244.6666f}, streak_image(k), kWhite);
      next_draw_text(c, x, 594.6666f, kCardName, streak_display_name(k), kText, Align::Left);
      next_draw_text(c, x, 630.6666f, kSmallCaps, kills_text(k), kMuted, Align::Left);
    }
  } else {
    // Safe to use as an index below, since it was set inside the loop over the descriptions.
    const std::uint8_t k = *focused;
    next_draw_text(c, 870, 228, kCaption, kills_text(k), kAccent, Align::Left);
    next_draw_text(c, 870, 252, kBigName, streak_display_name(k), kText, Align::Left);
    next_draw_image(c, {1560, 232, 220, 220}, streak_image(k), kWhite);
    // The wrap width of 630 ends the text at 1500, clear of the picture that starts at 1560.
    next_draw_wrapped_text(c, 870, 342, 630, kDescription, kStreakDescriptions[k], kMuted, 1.3f);
    const bool is_chosen = std::find(chosen.begin(), chosen.end(), k) != chosen.end();
    next_draw_text(c, 870, 692, kStatus, streak_status_text(is_chosen, chosen.size()), kDim, Align::Left);
  }
  const std::array<Prompt, 2> prompts{{{0, "Choose"}, {1, "Done"}}};
  next_draw_standard_footer(c, entry, prompts);
}

// The two Manage rows are tested first, since their text must win whether or not the detailed
// profile is the active one. Other focus, including none, falls through to the choice between
// active and not.
std::string profile_explanation(std::string_view focused_item, std::string_view detail_name, bool detail_active) {
  if (focused_item == "profile_new") return "Start a new profile from rank one, with Harnak's unlocks and your settings.";
  if (focused_item == "profile_delete")
    return fmt::format("Delete {}? It's kept in the deleted folder, not erased.", detail_name);
  if (!detail_active) return "Select to play as this profile: its rank, classes and settings.";
  return "Your progress, classes and settings are saved here.";
}

// Picks the profile for the panel: the focused row, else the selected folder, else the first. The
// middle step keeps the selected profile on show while a Manage row has the focus, so the delete
// question names it. An empty list also gives 0, so the caller must check for that before
// indexing.
std::size_t profile_detail_index(std::span<const profiles::ProfileEntry> profiles,
                                 std::optional<std::string_view> focused_item, std::string_view selected) {
  const std::size_t n = std::min(profiles.size(), kMaxProfiles);
  if (focused_item)
    for (std::size_t i = 0; i < n; ++i)
      if (*focused_item == "profile_" + profiles[i].folder) return i;
  for (std::size_t i = 0; i < n; ++i)
    if (profiles[i].folder == selected) return i;
  return 0;
}

// Draws from the list and active name it is handed and doesn't fetch them itself. The content
// handle must be set, as it is dereferenced for the rank lookups.
void draw_next_profiles_page(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content,
                             const OpenMenu& entry, float width, float height, std::vector<draw::DrawCommand>& list,
                             std::span<const profiles::ProfileEntry> profiles, std::string_view active) {
  if (!entry.menu || entry.menu->window.name != "next_profiles") return;
  NextCanvas c = next_canvas(core, stats, content, list, width, height);
  next_draw_background(c, 0.5f);
  next_draw_standard_header(c, "System", "Select Profile");
  next_draw_section_header(c, 96, 176, 560, "Profiles", 7u);
  const std::optional<std::string_view> focus = next_focused_name(core, entry);
  // Only the rows the menu holds are painted (its builder makes at most
  // nine), so that the Manage rows stand over their own items.
  const std::size_t rows = static_cast<std::size_t>(
      std::count_if(entry.menu->items.begin(), entry.menu->items.end(), [](const Item& i) {
        // Profile rows share their prefix with the two Manage items, so those are ruled out by
        // name. Without that, the count would be up to two too high.
        const std::string_view name = i.window.name;
        return name.starts_with("profile_") && name != "profile_new" && name != "profile_delete";
      }));
  const std::size_t n = std::min({profiles.size(), kMaxProfiles, rows});
  for (std::size_t i = 0; i < n; ++i) {
    const profiles::ProfileEntry& p = profiles[i];
    const NextRect r{96, 210 + 50 * static_cast<float>(i), 560, 48};
    const bool on = focus == std::optional<std::string_view>("profile_" + p.folder);
    next_draw_list_row(c, r, p.display_name, on, std::nullopt);
    const float centre = r.y + r.h / 2;
    next_draw_text(c, r.x + r.w - (on ? 56.0f : 20.0f), centre - 9, kRowExtra,
                   fmt::format("LV {}", rank_for_xp(*content, p.xp).level), kDim, Align::Right);
    // An empty active name means no profile is in use, so it mustn't match a folder. The tick is
    // centred on the row's left edge.
    if (!active.empty() && p.folder == active)
      next_draw_atlas_icon(c, "next:icons_menu", kTickCell, r.x + 24 - 24, centre, 25.345758f, 19.2f, kAccent);
  }
  // The heading stands 22 below the end of the last row's step. With four profiles it is at 432,
  // New Profile at 466 and Delete Profile at 516.
  const float b = n == 0 ? 232 : 210 + 50 * static_cast<float>(n) + 22;
  next_draw_label_divider(c, 96, b, 560, "Manage");
  const Colour icon_tint{kMuted[0], kMuted[1], kMuted[2], 0.6f};
  {
    const NextRect r{96, b + 34, 560, 48};
    const bool on = focus == std::optional<std::string_view>("profile_new");
    next_draw_list_row(c, r, "New Profile", on, std::nullopt);
    next_draw_atlas_icon(c, "next:icons_menu", 10, r.x + r.w - (on ? 66.0f : 34.0f), r.y + r.h / 2, 34.148026f, 24,
                         icon_tint);
  }
  // The delete row is painted just when the menu holds its item, so there is no row without
  // something to select.
  const bool has_delete = std::any_of(entry.menu->items.begin(), entry.menu->items.end(),
                                      [](const Item& i) { return i.window.name == "profile_delete"; });
  if (has_delete)
    next_draw_list_row(c, {96, b + 84, 560, 48}, "Delete Profile",
                       focus == std::optional<std::string_view>("profile_delete"), std::nullopt);
  // With no rows there is no profile to describe, and the whole panel is left out. This test is
  // also what makes the fallback index 0 valid.
  if (n > 0) {
    // Searching the first n alone keeps the panel to a profile that has a row in the list.
    const profiles::ProfileEntry& p =
        profiles[profile_detail_index(profiles.first(n), focus, dvar_get(core, "ui_profile_selected"))];
    const bool in_use = !active.empty() && p.folder == active;
    next_draw_frame_panel(c, {826, 192, 998, 560}, 84, 1);
    next_draw_text(c, 870, 228, kCaption, in_use ? "In use" : "Profile", kAccent, Align::Left);
    next_draw_text(c, 870, 252, kBigName, p.display_name, kText, Align::Left);
    // The divider is drawn as three slices so that its ends keep a fixed width of 60 while the
    // middle stretches to 790. The slices meet at 930 and 1720 and share their texture edges, so a
    // change to one needs its neighbour changed too.
    next_draw_image_region(c, {870, 328, 60, 14}, "next:panels/divider", {0, 0, 0.338983f, 1}, kWhite);
    next_draw_image_region(c, {930, 328, 790, 14}, "next:panels/divider", {0.338983f, 0, 0.661017f, 1}, kWhite);
    next_draw_image_region(c, {1720, 328, 60, 14}, "next:panels/divider", {0.661017f, 0, 1, 1}, kWhite);
    const RankRecord rank = rank_for_xp(*content, p.xp);
    // A rank without an icon loses its box as well, while the texts beside it keep their place.
    if (!rank.icon.empty()) {
      next_draw_nine_slice(c, {870, 368, 120, 120}, "next:panels/box_square", 130, 126, 30, 0.923f, kWhite);
      next_draw_image(c, {884, 382, 92, 92}, rank.icon, kWhite);
    }
    next_draw_text(c, 1020, 382, kCaption, fmt::format("Level {}", rank.level), kMuted, Align::Left);
    next_draw_text(c, 1020, 406, kRankName, rank.name, kText, Align::Left);
    next_draw_solid(c, {1020, 468, 760, 6}, {1, 1, 1, 0.12f});
    // Lies over the faint track and shows the share that next_xp_fraction gives for this rank. A
    // share of 0.5 fills 380 of the 760 units.
    next_draw_solid(c, {1020, 468, 760 * next_xp_fraction(rank, p.xp), 6}, kAccent);
    next_draw_text(c, 1780, 486, kSmallCaps, fmt::format("{} XP", p.xp), kMuted, Align::Right);
    next_draw_wrapped_text(c, 870, 662, 910, kExplanation,
                           profile_explanation(focus.value_or(""), p.display_name, in_use), kMuted, 1.3f);
  }
  const std::array<Prompt, 2> prompts{{{0, "Select"}, {1, "Back"}}};
  next_draw_standard_footer(c, entry, prompts);
}

void draw_next_profiles(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content,
                        const OpenMenu& entry, float width, float height, std::vector<draw::DrawCommand>& list) {
  // Tested here as well as in the inner painter so that the profiles aren't listed for a menu that
  // won't be drawn.
  if (!entry.menu || entry.menu->window.name != "next_profiles") return;
  // Held in a local because the inner painter takes a span, which doesn't own the entries. The
  // list is fetched anew at each paint of this page.
  const std::vector<profiles::ProfileEntry> all = profiles::list_profiles();
  draw_next_profiles_page(core, stats, content, entry, width, height, list, all, profiles::active_profile_name());
}

}  // namespace ui::frontend
