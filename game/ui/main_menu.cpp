/*
 * Finds the create-server button in a menu, rewrites it in a copy and clones the on-screen row it
 * sits in to build further entries, 24 units apart, above it. The row becomes the template once
 * the button is edited, the next free highlight number is worked out from the copy's visibility
 * expressions, and each clone gets its number in both its visibility test and its focus script.
 * The other functions stand apart and keep no state: a campaign table lookup and two small key
 * helpers.
 */
#include "game/ui/main_menu.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "drelk/generic/menu.hpp"
#include "game/campaign/missions.hpp"
#include "game/ui/camos/menu_clone.hpp"
#include "game/ui/expr/expr.hpp"
#include "game/ui/record_set.hpp"

namespace ui {
namespace {

namespace gen = drelk::zone::generic;
using expr::Op;

constexpr std::string_view kPrivateMatchAction = "\"play\" \"mouse_click\" ; \"open\" \"private_match\" ; ";

// Runs of five entries: OP_LOCALVARINT, "ui_highlight", ")", "==", n. Calls f with the integer entry.
template <class F>
void for_highlights(gen::Expression& e, F&& f) {
  // The bound is i + 5 rather than size - 5, which would wrap round for an expression shorter than
  // five entries.
  for (std::size_t i = 0; i + 5 <= e.size(); ++i)
    if (expr::menu_action_ui_highlight(std::span<const gen::ExprEntry>(e).subspan(i, 5)))
      f(std::get<gen::ExprInt>(e[i + 4]));
}

gen::Expression text_expression(std::string_view text) {
  return {gen::ExprOp{Op::OP_LEFTPAREN}, gen::ExprString{std::string(text)}};
}

}  // namespace

std::optional<FirstMission> first_campaign_mission() {
  const auto& missions = campaign::campaign_missions();
  if (missions.empty()) return std::nullopt;
  const auto& first = missions.front();
  return FirstMission{first.title, first.level, first.objectives.empty() ? std::string() : first.objectives.front().text};
}

std::optional<Menu> main_menu_add_entries(const Menu& menu, bool test_features,
                                          const std::optional<FirstMission>& first_mission) {
  auto button = std::find_if(menu.items.begin(), menu.items.end(), [](const gen::Item& i) {
    return i.item_type == 1 && i.action.find("\"createserver\"") != std::string::npos;
  });
  if (button == menu.items.end()) return std::nullopt;
  Menu copy = menu;
  // The index, not the iterator, carries over to the copy, since the iterator belongs to the
  // caller's vector. The reference is last used before push_back can move the items.
  gen::Item& create = copy.items[static_cast<std::size_t>(button - menu.items.begin())];
  create.text_exp = text_expression("Private Match");
  create.action = std::string(kPrivateMatchAction);
  const float y = create.window.rect.y;

  // Held by value because appending to copy.items while reading from it could reallocate the
  // vector.
  std::vector<gen::Item> row;
  for (const gen::Item& i : copy.items)
    if (i.window.rect.horz_align == 1 && i.window.rect.x < 230 && std::fabs(i.window.rect.y - y) < 0.5f) row.push_back(i);

  std::int32_t highest = 0;
  bool any = false;
  for (gen::Item& i : copy.items)
    for_highlights(i.visible_exp, [&](gen::ExprInt& n) {
      // The flag lets negative numbers count: a lone -3 yields next = -2, not 1.
      highest = any ? std::max(highest, n.value) : n.value;
      any = true;
    });
  const std::int32_t next = any ? highest + 1 : 1;

  struct Entry {
    std::string text, action;
    float y;
    std::int32_t highlight;
  };
  std::vector<Entry> entries;
  entries.push_back({"Headquarters", "\"play\" \"mouse_click\" ; \"uiScript\" startHeadquarters ; ", y - 48, next});
  if (test_features) {
    entries.push_back({"Campaign", "\"play\" \"mouse_click\" ; \"uiScript\" startCampaign ; ", y - 72, next + 1});
    if (first_mission)
      entries.push_back({first_mission->title,
                         "\"play\" \"mouse_click\" ; \"uiScript\" startCampaign " + first_mission->map + " ; ", y - 96,
                         next + 2});
  }
  for (const Entry& entry : entries)
    for (const gen::Item& source : row) {
      gen::Item it = source;
      it.window.name.clear();
      it.window.rect.y = entry.y;
      for_highlights(it.visible_exp, [&](gen::ExprInt& n) { n.value = entry.highlight; });
      // Bars keep their action. A button's focus script must set the same number its row's
      // visible_exp tests, or the highlight would not follow it.
      if (it.item_type == 1) {
        it.text_exp = text_expression(entry.text);
        it.action = entry.action;
        it.on_focus = camos::script_set_highlight_index(it.on_focus, entry.highlight);
        it.dvar_flags = 0;
      }
      copy.items.push_back(std::move(it));
    }
  return copy;
}

std::uint8_t weapon_class_index(std::string_view word) {
  static constexpr std::string_view kClasses[] = {"boltaction", "rifle", "smg", "shotgun", "lmg", "pistol"};
  // The match is exact and case-sensitive, so "Rifle" gives 255.
  for (std::size_t i = 0; i < std::size(kClasses); ++i)
    if (word == kClasses[i]) return static_cast<std::uint8_t>(i);
  return 255;
}

std::string ui_pipe_key(std::string_view a, std::string_view b, std::int32_t n, std::string_view c) {
  return fmt::format("ulkor|{}|{}|{}|{}", a, b, n, c);
}

}  // namespace ui
