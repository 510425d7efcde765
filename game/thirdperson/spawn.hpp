#pragma once
// Building a pawn's third-person body: the team's default soldier from the
// map zone's model names, its skeleton and meshes under a body root that is
// a child of the pawn, and an animator started on the standing pose.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/world.hpp"

namespace drelk {
struct Zone;
}

namespace thirdperson {

// Of the names starting with one of the prefixes (kept in order): the first
// containing `preferred`, else the first; none when no name starts so.
std::optional<std::string> pick_model_name(std::span<const std::string> names, std::span<const std::string_view> prefixes,
                                           std::string_view preferred);

// The body and head a team wears by default, from a zone's model names.
struct TeamModels {
  std::optional<std::string> body, head;
};
TeamModels team_default_models(std::span<const std::string> model_names, std::uint8_t team);
std::vector<std::string> zone_model_names(const drelk::Zone& zone);

// The render layer of a local player's body meshes: 2 with one local
// player (a layer the slot's own camera does not draw while in first
// person), 31 + slot in split screen.
unsigned local_body_layer(std::uint64_t slot, std::uint32_t local_players);

// Gives every pawn without a body its body (update system of BodyAnimSet).
void spawn_bodies(eng::World& world);

}  // namespace thirdperson
