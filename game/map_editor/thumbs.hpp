#pragma once
// Palette thumbnails: a queue of names waiting for a picture, two render
// slots that each stage one model far below the world on a layer of its
// own with a camera drawing it into a 128 x 128 image for 12 frames, and
// the finished images by name.
#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/world.hpp"
#include "engine/render/frame.hpp"
#include "game/content/editor_models.hpp"

namespace eng {
class RenderAssets;
}

namespace map_editor::thumbs {

inline constexpr std::uint32_t kThumbSize = 128;
inline constexpr std::uint32_t kSlotFrames = 12;
// The stage's two directional lights (lux): a key along the camera's view, a fill from above.
inline constexpr float kThumbKeyLux = 6000.0f, kThumbFillLux = 2500.0f;

struct Slot {
  std::vector<eng::Entity> entities;  // the stage root, then its camera
  std::uint32_t frames = 0;
};

struct Thumbs {
  std::deque<std::string> queue;
  std::array<std::optional<Slot>, 2> slots;
  std::unordered_map<std::string, eng::render::ImageId> images;
  std::unordered_set<std::string> pending;
};

// Per slot: its render layer, stage origin and camera order.
struct SlotPlace {
  unsigned layer;
  glm::vec3 origin;
  int order;
};
SlotPlace slot_place(std::size_t slot);

// Drops every queued request.
void thumbs_cancel_pending(Thumbs& t);
// Asks for a name's thumbnail unless it has one or is queued.
void thumbs_request(Thumbs& t, std::string_view name);
// Puts a taken name back at the end of the queue unless it is pending.
void thumbs_requeue(Thumbs& t, std::string name);
// Once a frame: empty slots take names from the front (returned as (slot,
// name)); busy slots count their frames and are emptied after the twelfth.
std::vector<std::pair<std::size_t, std::string>> thumbs_schedule(eng::Commands& cmds, Thumbs& t);

// The thumbnail camera's eye and rotation for a model box placed at `origin`.
std::pair<glm::vec3, glm::quat> thumb_aim(glm::vec3 min, glm::vec3 max, glm::vec3 origin);

// Stages one render in `slot`, or stores the default picture for a name
// without a model. `assets` may be null (no renderer): the name then gets
// the default picture too.
void map_editor_thumbnails(eng::Commands& cmds, Thumbs& t, eng::RenderAssets* assets, std::size_t slot,
                           const std::string& name, const std::optional<content::EditorModel>& model);

// Despawns both slots' stages and empties everything.
void thumbs_reset(eng::Commands& cmds, Thumbs& t);

}  // namespace map_editor::thumbs
