#pragma once
// For tests: the base game's challenges page as the combat record copies
// it, reduced to what its button clone needs (four decorations, then the
// row button at (0, 34, 220, 22) aligned left).
#include <memory>

#include "drelk/generic/menu.hpp"
#include "game/ui/assets/ui_content.hpp"

namespace ui::combat_record::testing_support {

inline void add_challenges_template(UiContent& content) {
  auto challenges = std::make_shared<Menu>();
  challenges->window.name = "menu_challenges";
  for (int i = 0; i < 4; ++i) challenges->items.emplace_back();
  drelk::zone::generic::Item button;
  button.item_type = 1;
  button.window.rect = {0, 34, 220, 22, 1, 0};
  challenges->items.push_back(button);
  content.menus["menu_challenges"] = challenges;
}

}  // namespace ui::combat_record::testing_support
