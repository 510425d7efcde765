#pragma once
// Arming bots: each living bot without a class gets the loadout class kept
// in its brain, cut to the guns this installation can build, with infrared
// lasers and night vision on night maps.
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>
#include <string_view>

#include "engine/core/world.hpp"
#include "game/bots/bot.hpp"

namespace bots {

// A gun this installation lacks and the gun issued in its place.
struct StandIn {
  std::string wanted, carried;
};

// The gun issued in place of a base-game gun the bots' draws name that this
// installation cannot build: the first buildable one of the same kind (a
// pistol for a pistol; for a primary its own kind, then the other kinds in
// the draws' order); none for a name the draws do not know or when the
// installation has none.
std::optional<std::string> bot_stand_in_gun(std::string_view weapon,
                                            const std::function<bool(std::string_view)>& buildable);

// The class to issue: guns whose spec cannot be built lose their
// attachments; a known gun that still cannot be built takes its stand-in
// (listed in `stand_ins`) unless the class carries that gun already; then
// guns that still cannot be built are left out; none when no gun remains.
// `night` fits every gun with the infrared laser.
std::optional<ClassRecord> bot_class_for_issue(const ClassRecord& cls, bool night,
                                               const std::function<bool(std::string_view)>& buildable,
                                               std::vector<StandIn>* stand_ins = nullptr);

// Whether the map is one of the night maps (the second only while a
// showcase climate preset is active).
bool bot_night_map(std::string_view map, bool showcase_active);

void bots_issue_pawn_class(eng::World& world);

}  // namespace bots
