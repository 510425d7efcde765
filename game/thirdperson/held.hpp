#pragma once
// The held world gun: a body holds the pawn's weapon in hand (or the
// off-hand grenade while it is in hand) as a world model under its
// "tag_weapon_right" bone, rebuilt when the held item changes and removed
// at death.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/world.hpp"

namespace models {
struct Skeleton;
}

namespace thirdperson {

// Keeps the first `length` bones (all when there are fewer).
void skeleton_truncate(models::Skeleton& skeleton, std::size_t length);
// Removes from `list` every entity also in `other`, keeping the order.
void retain_not_in(std::vector<eng::Entity>& list, const std::vector<eng::Entity>& other);
// The weapon spec of a definition name held without a loadout slot: every
// trailing "_mp" removed, the gun is the shortest underscore-separated
// prefix that `known` accepts (an optional game's prefix, "peskar_",
// "ulkor_" or "tosvik_", never alone) and the other parts its attachments
// ("m16_gl_mp" gives "m16:gl", "sample_rifle_mp" "sample_rifle:"); when no
// prefix is known (or `known` is empty), the first part after an optional
// game's prefix is the gun.
std::string spec_from_definition_name(std::string_view name,
                                      const std::function<bool(std::string_view gun)>& known = {});

// The update system of BodyAnimSet, between spawn_bodies and drive_body_anims.
void hold_world_guns(eng::World& world);

}  // namespace thirdperson
