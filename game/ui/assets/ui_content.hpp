#pragma once
// What the menus load from the UI zones: the zone reader's menus, fonts and
// string tables with the texts, materials and sound aliases gathered from
// them. Included by the code that reads menu content; everything else holds
// it through assets::ContentHandle.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "drelk/generic/menu.hpp"
#include "drelk/generic/ui_zone.hpp"
#include "drelk/zone/zone.hpp"
#include "game/ui/assets/handle.hpp"

namespace drelk {
class QzdArchiveSet;
}
namespace audio::bank {
struct SoundAlias;
}

namespace ui::assets {

// Names are ASCII lower-cased keys.
struct UiContent {
  std::unordered_map<std::string, std::shared_ptr<const drelk::zone::generic::Menu>> menus;
  std::unordered_map<std::string, std::string> localized;  // upper-cased key to text
  std::unordered_map<std::string, drelk::zone::generic::StringTable> string_tables;
  std::vector<drelk::zone::generic::Font> fonts;  // in load order; items name them by index
  // The UI zones read, in load order.
  std::vector<std::shared_ptr<const drelk::Zone>> zones;
  // The install's archives; null when the content was built without them.
  std::shared_ptr<const drelk::QzdArchiveSet> archives;
  // Lower-cased material name to the image of its first texture; the first wins.
  std::unordered_map<std::string, std::string> materials;
  // Material name to image name, for materials the zones do not define.
  std::unordered_map<std::string, std::string> image_aliases;
  // Lower-cased sound-alias name to its variants (the multiplayer zones'; a later zone wins).
  std::unordered_map<std::string, std::shared_ptr<const std::vector<audio::bank::SoundAlias>>> sound_aliases;
  // The match zones' menus were added (once per run of the program).
  bool ingame_menus_indexed = false;
};

}  // namespace ui::assets
