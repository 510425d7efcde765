#pragma once
// Actor figures as placed objects: the character's models on one skeleton
// (with the soldiers' look on its body parts), the gun in its right hand, a
// pick box that only queries find, and an animator that changes idles and
// walks a patrol beat. Built models and loaded clips are kept per character
// and per pose for the editor's session.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/entity.hpp"
#include "engine/core/transform.hpp"
#include "engine/core/world.hpp"
#include "game/actor_idle/idle.hpp"
#include "game/content/editor_models.hpp"
#include "game/layout/layout.hpp"
#include "game/map_editor/palette.hpp"
#include "game/models/anim_clip.hpp"
#include "game/models/zone_model.hpp"

namespace map_editor::actors {

struct ActorAssets {
  // catalogue key -> the character's built models, in catalogue order
  std::unordered_map<std::string, std::vector<std::shared_ptr<const models::ZoneModel>>> characters;
  // pose key -> its loaded clips, in row order (possibly empty)
  std::unordered_map<std::string, std::vector<models::Clip>> animations;
  // model records, emptied with the rest at the editor's reset
  std::unordered_map<std::string, std::shared_ptr<const models::ZoneModel>> records;
  // optional games' weapons whose gun content was loading when a figure
  // asked for it
  std::set<std::string> gun_waits;
};
// Empties every table: the models and clips only they held are released.
void actor_assets_reset(ActorAssets& assets);


// Spawns figure `index` under `root`: true when it stands (posed, or as its
// box when its character's zone cannot be had), false to be tried again
// while a zone it needs or its optional game's gun content loads.
bool map_editor_actors_update(eng::World& world, const layout::LayoutObject& object, const ActorSpec& spec,
                              std::size_t index, eng::Entity root, float now);
// Whether gun content a figure waited for has finished loading since (well
// or not): the waiting figures can be tried again.
bool actors_gun_content_arrived(eng::World& world);
// A figure's picture for the palette: its character's models (the mesh
// parts of all of them, in their common box), built as a placed figure's
// are; none when the character is unknown or its models cannot be had,
// with `wait` set while a zone they need loads.
std::optional<content::EditorModel> actor_thumbnail_model(eng::World& world, const ActorSpec& spec, float now,
                                                          bool& wait);
// Every frame: idle changes and patrol walks of the figures.
void actor_idle_update(eng::World& world);

}  // namespace map_editor::actors
