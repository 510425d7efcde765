#pragma once
// What the create-a-class popups need of the optional games' gun
// catalogues, in one shape for the three games: the guns in catalogue order
// (reference name, display key, slot value, group, attachments; Sorrel's
// also the camos they accept), the camos and the attachment entries. A game
// that is not installed has no record.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui::cac_popups {

struct CacWeapon {
  std::string reference;    // the weapon's base name, without the game's prefix
  std::string display_key;  // localized-string key of its name
  std::int32_t id = 0;      // the value a class slot stat holds
  std::uint8_t group = 0;   // the game's group index
  std::vector<std::string> attachments;
  std::vector<std::uint64_t> camos;  // Sorrel: the camo numbers the gun accepts
  bool camo_flag = false;            // Sorrel: the gun wears camos
};
struct CacCamo {
  std::string name;
  std::uint64_t number = 0;
};
struct CacAttachment {
  std::string name, label;
};
struct CacGameContent {
  std::vector<CacWeapon> weapons;
  std::vector<CacCamo> camos;
  std::vector<CacAttachment> attachments;
};
struct CacContents {
  std::optional<CacGameContent> grenmark, ostvald, sorrel;
  bool any() const { return grenmark || ostvald || sorrel; }
};

// The installed games' catalogues as they stand now (each built on first use).
CacContents installed_cac_contents();
// What the popups offer: the installed games' catalogues, or the ones set
// in their place (tests, which build no installs; null restores the installed ones).
CacContents cac_contents();
void cac_contents_override(std::shared_ptr<const CacContents> contents);

// The first gun of the game with that slot value, or null.
const CacWeapon* cac_weapon_by_id(const CacGameContent& game, std::int32_t id);

}  // namespace ui::cac_popups
