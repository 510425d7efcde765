#pragma once
// A built picker menu's side panel, as the picker builds it from the zone's
// menus and its painter draws it.
#include <string>
#include <vector>

#include "drelk/generic/menu.hpp"

namespace ui {

// The side panel of a built picker menu: its title, the source popup's texts
// at menu x 200 or more and the pictures there that name no weapon row.
struct PickerPanel {
  std::string title;
  std::vector<drelk::zone::generic::Item> side_texts;
  std::vector<drelk::zone::generic::Item> side_values;
};

}  // namespace ui
