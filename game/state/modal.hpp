#pragma once
// A modal dialog above the game and its menus holds the players' input (the
// bug report is one). Its owner holds the record while the dialog is open;
// the menus' readers of raw pad buttons (the pad's menu input, the settings'
// page switch, the laptop screen's target pick, the split-screen players'
// menus) stand aside while any holder has it. The keys and mouse buttons are the dialog's own to wipe.
#include <algorithm>
#include <string_view>
#include <vector>

#include "engine/core/world.hpp"

namespace state {

struct ModalDialog {
  std::vector<std::string_view> holders;  // names of static storage, one a dialog

  bool held() const { return !holders.empty(); }
  bool held_by(std::string_view who) const { return std::ranges::find(holders, who) != holders.end(); }
  // Holds for `who` while `open`, releases otherwise.
  void set(std::string_view who, bool open) {
    if (open == held_by(who)) return;
    if (open) holders.push_back(who);
    else std::erase(holders, who);
  }
  friend bool operator==(const ModalDialog&, const ModalDialog&) = default;
};

// Whether a modal dialog holds the input; not in a world without the record.
inline bool modal_held(const eng::World& world) {
  const auto* modal = world.try_resource<ModalDialog>();
  return modal && modal->held();
}

}  // namespace state
