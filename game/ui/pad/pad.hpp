#pragma once
// Working the classic menus with a pad: direction steps move the focus
// between the top menu's items by their places on the screen, a horizontal
// step changes a focused setting, the right stick turns a figure preview,
// and an active edit field is typed into letter by letter. The focus moves
// the mouse cursor with it, so the mouse-driven menu input agrees.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/app.hpp"
#include "game/gamepad/prompts/prompts.hpp"
#include "game/pads/device/frame.hpp"
#include "game/ui/draw/placement.hpp"
#include "game/ui/record_set.hpp"

namespace ui::pad {

// An item of the top menu the pad may focus, with its centre in window pixels.
struct Candidate {
  std::uint64_t index = 0;
  float x = 0, y = 0;
  friend bool operator==(const Candidate&, const Candidate&) = default;
};

// What drives the menus is the gamepad layer's: the device in use
// (pads::device::ActiveDevice; gamepad/in_use.hpp asks it), the active pad's
// frame (pads::device::PadFrame: its direction step and, in the menus, the
// right stick as `scroll`) and the keys it presses, Enter and Escape among
// them (pads::device::PadInjected), none of them under a modal dialog.

// The pad footer: its root node, and the prompts shown only for figure
// previews (rotate) and on the custom camo editor (change).
struct MenuFooter {};
struct ChangePrompt {};
struct RotatePrompt {};

// Which of the footer's three groups are shown this frame.
struct FooterGroups {
  bool footer = false, rotate = false, change = false;
};
// None without the menus' records (`core` null).
FooterGroups pad_footer_groups(const MenuCore* core, const StatsStore& stats, const assets::ContentHandle& content,
                               const FrontEndView& front_end, bool loading, bool pad_active);

// What the navigation keeps between frames.
struct PadNavState {
  std::optional<std::string> last_top;
  std::map<std::string, std::uint64_t> remembered_focus;
  std::set<std::string> fresh_menus;
};

std::vector<Candidate> menu_pad_candidates(const MenuCore& core, const StatsStore& stats,
                                           const assets::ContentHandle& content, const BrowserView& browser,
                                           const draw::ScreenPlacement& placement);
std::optional<Candidate> menu_pad_focus_search(std::span<const Candidate> candidates, const Candidate& current,
                                               float dx, float dy);
std::optional<Candidate> menu_pad_focus_step(std::span<const Candidate> candidates);
void menu_pad_text_entry(MenuRecords state, int h, int v);

// One frame of navigation; returns where the mouse cursor is to be moved
// (window logical pixels), if anywhere.
std::optional<std::pair<float, float>> menu_pad_step(MenuRecords state, PadNavState& nav,
                                                     const pads::device::PadFrame& frame, bool pad_active, bool loading,
                                                     const draw::ScreenPlacement& placement, float dt);

// Each pad prompt's parts as child nodes, made again when the pad family
// changes (and until the glyph pictures could be found).
void pad_prompt_parts(eng::World& world);

// The pad footer's visibility rule: classic menus cover the screen.
bool classic_menus_cover(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content,
                         bool loading);

struct PadPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace ui::pad
