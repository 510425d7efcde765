#pragma once
// Grenmark's guns, gun attributes, attachments and camos merged into the
// base game's create-a-class tables ("mp/statstable.csv",
// "mp/attributestable.csv", "mp/attachmenttable.csv") with their display
// texts, so the create-a-class menus list them like the base game's:
// "peskar_" before gun references, "PESKAR_" before localization keys.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "game/ui/menu_records.hpp"

namespace ui::assets {

// A Grenmark gun's numbers the attribute bars are computed from.
struct GrenmarkGunFacts {
  float ads_kick_pitch = 0;  // the larger magnitude of the two aim-down-sight pitch kicks (already / 100)
  float damage = 0, max_damage_range = 0, fire_time = 0, move_speed_scale = 1;
  // From its weapon file "<reference>_mp", when there is one.
  bool has_file = false;
  std::string fire_type, bolt_action, rechamber_time;
};
struct GrenmarkCacGun {
  std::string reference, name_ref, description_ref, image;
  std::vector<std::string> attachments;
  std::int32_t number = 0;
  std::uint8_t class_code = 0;  // 0 assault, 1 smg, 2 lmg, 3 sniper, 4 shotgun, 5 pistol
  std::optional<GrenmarkGunFacts> facts;  // none: no combat stats
};
struct GrenmarkCacAttachment {
  std::string reference, name_ref, image;
};
struct GrenmarkCacCamo {
  std::string name_ref, image;
  std::uint64_t number = 0;
};
struct GrenmarkCacCatalogue {
  std::vector<GrenmarkCacGun> guns;
  std::vector<GrenmarkCacAttachment> attachments;
  std::vector<GrenmarkCacCamo> camos;
  std::unordered_map<std::string, std::string> localized;  // upper-case key to text
};

// Registers "PESKAR_<REFERENCE>" with Grenmark's text for the reference
// (or the reference itself) and returns the key.
std::string grenmark_localize(const GrenmarkCacCatalogue& catalogue,
                              std::unordered_map<std::string, std::string>& localized, std::string_view reference);
// The five attribute bars (accuracy, damage, range, fire rate, mobility) of
// every gun with combat stats, in catalogue order, each 5..100 (pistols 0).
std::vector<std::pair<const GrenmarkCacGun*, std::array<std::int32_t, 5>>> grenmark_gun_attributes(
    const GrenmarkCacCatalogue& catalogue);
// The attribute row of a gun with an attachment, as the base game's tables
// hold one: each bar the attachment changes is the gun's value plus the
// attachment's change, held within 5..100; a bar it leaves alone is 0 (the
// readers then take the gun's own value), and so is every bar of a gun
// without bars.
std::array<std::int32_t, 5> grenmark_attachment_attributes(const std::array<std::int32_t, 5>& gun,
                                                           std::string_view attachment);
void grenmark_cac_merge(const GrenmarkCacCatalogue& catalogue, std::unordered_map<std::string, StringTable>& tables,
                        std::unordered_map<std::string, std::string>& localized);
// The installed Grenmark's catalogue; none when Grenmark is missing or did not load.
std::optional<GrenmarkCacCatalogue> grenmark_cac_catalogue();

}  // namespace ui::assets
