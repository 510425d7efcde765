#pragma once
// The optional games' create-a-class popups, built from the base game's
// popups whenever their item keys are opened: Grenmark's game chooser, each
// game's weapon groups, weapon lists, camo lists and attachment lists. The
// rows act through the "uiScript" commands of commands.hpp or write the
// choice into the class stats.
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "game/ui/cac_popups/contents.hpp"
#include "game/ui/assets/handle.hpp"
#include "game/ui/stats.hpp"
#include "game/ui/record_set.hpp"

namespace ui::cac_popups {

// A game's weapon groups: the group names, the labels shown, the base-game
// list popup and the attachment popup class each group is built from.
struct CacGroup {
  std::string_view name, label, list_template, attachment_class;
};
std::optional<std::uint8_t> peskar_class_index(std::string_view name);
std::optional<std::uint8_t> tosvik_class_index(std::string_view name);
// The group record of a game ("peskar", "ulkor", "tosvik") by index; null outside its table.
const CacGroup* cac_group(std::string_view game, std::uint8_t index);

// Each returns none for a name without its prefix, a malformed key, a kind
// the game has not, a game that is not installed, a missing template or a
// weapon that is not found.
std::optional<Menu> peskar_popup_build(const StatsStore& stats, const assets::ContentHandle& content,
                                       std::string_view lower, const CacContents& contents);
std::optional<Menu> ulkor_popup_build(const StatsStore& stats, const assets::ContentHandle& content,
                                      std::string_view lower, const CacContents& contents);
std::optional<Menu> tosvik_popup_build(const StatsStore& stats, const assets::ContentHandle& content,
                                       std::string_view lower, const CacContents& contents);

// The open operation's step: a menu already found is kept; else the three
// builders are tried in the order Grenmark, Ostvald, Sorrel.
std::shared_ptr<const Menu> cac_popups_build(const StatsStore& stats, const assets::ContentHandle& content,
                                             std::string_view lower, std::shared_ptr<const Menu> menu);

}  // namespace ui::cac_popups
