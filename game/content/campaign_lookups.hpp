#pragma once
// Small pieces of content the campaign takes from a level: the gun an actor
// carries (by the level's weapon name), the actor's class record, the
// player's start point and the level's shell-shock definitions.
#include <array>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "drelk/zone/zone.hpp"

namespace content {

struct Content;

// The weapon spec ("ak47:" form) for a level's weapon name; "ak47:" when no row matches.
std::string_view campaign_weapon_key(std::string_view weapon);

struct ClassGun {
  std::string spec, display;
  std::optional<std::string> value;
  std::uint8_t flag = 0;
  friend bool operator==(const ClassGun&, const ClassGun&) = default;
};
// The part of a class record an actor gets: its name and guns (primary, then sidearm).
struct ActorClass {
  std::string name;
  std::vector<ClassGun> guns;
};
ClassGun class_gun_entry(std::string spec, std::string display);
ActorClass campaign_actor_loadout(std::string_view spec);

// Origin (inches, as stored) and yaw (degrees) of the first "info_player_start".
std::optional<std::pair<std::array<float, 3>, float>> find_player_start(const Content* content);
// Raw files ending in ".shock", by lower-cased base name; a later one replaces an earlier.
std::map<std::string, std::string> collect_shock_files(std::span<const drelk::ZoneAsset> assets);

}  // namespace content
