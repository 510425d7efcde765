#pragma once
// Arming bots: each living bot without a class gets the loadout class kept
// in its brain, cut to the guns this installation can build, with infrared
// lasers and night vision on night maps.
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "drelk/zone/zone.hpp"
#include "engine/core/world.hpp"
#include "game/bots/bot.hpp"

namespace bots {

// The class to issue: guns whose spec cannot be built lose their
// attachments, then guns that still cannot be built are left out; none when
// no gun remains. `night` fits every gun with the infrared laser.
std::optional<ClassRecord> bot_class_for_issue(const ClassRecord& cls, bool night,
                                               const std::function<bool(std::string_view)>& buildable);

// Whether the map is one of the night maps (the second only while a
// showcase climate preset is active).
bool bot_night_map(std::string_view map, bool showcase_active);

// A bot none of whose guns the install could build: the guns it was tried
// with and the zones they were looked for in.
struct UnbuildableClass {
  std::vector<ClassGun> guns;
  std::weak_ptr<const std::vector<drelk::Zone>> zones;
};

// Whether trying again would look for the same guns in the same zones, and
// so again find none: the try is skipped until the class or the zones change.
bool same_unbuildable_try(const UnbuildableClass& last, std::span<const ClassGun> guns,
                          const std::shared_ptr<const std::vector<drelk::Zone>>& zones);

void bots_issue_pawn_class(eng::World& world);

}  // namespace bots
