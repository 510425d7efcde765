#pragma once
// The pictures of the menus' weapon previews: up to 20 slots, each with its
// own offscreen image, camera, render layer and pivot, showing a gun built
// from the base game's gun data (loaded on a background thread) or an
// optional game's, or a posed character holding one ("char:" specs),
// framed by the camera and turned by the preview's drag.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "base/error.hpp"
#include "engine/core/world.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/content/gun_content_slot.hpp"
#include "game/gunmodel/camo_table.hpp"
#include "game/ui/figure_pose.hpp"

namespace ui {

inline constexpr std::size_t kPreviewSlots = 20;
inline constexpr unsigned kFirstPreviewLayer = 8;

struct PreviewImageSize {
  std::uint32_t width = 0, height = 0;
  friend bool operator==(const PreviewImageSize&, const PreviewImageSize&) = default;
};
// A slot's image for a rectangle w x h: 1.5 times its height in steps of 64
// pixels, 512 to 2048 high, the rectangle's aspect clamped to 0.5..4, at
// most 4096 wide.
PreviewImageSize preview_image_size(float w, float h);

// The camera distance that frames a model box of these half extents in the
// preview's 0.35-radian view (the model filling 85 percent of a picture
// twice as wide as high).
float preview_camera_distance(glm::vec3 half_extents);

// The weapon names of a spec's items ("|"-separated; leading "gun:"s
// skipped; the name up to the first ":").
std::vector<std::string_view> preview_spec_weapon_names(std::string_view spec);
// Whether `test` holds for any of them.
bool preview_spec_any_gun(std::string_view spec, const std::function<bool(std::string_view)>& test);

// Resource: the base game's gun data for previews, loaded once on a thread.
struct WeaponPreviewContent : content::GunContentSlot {};
// Never blocks: the content once loaded well, else null (starting the load).
content::Content* weapon_preview_content(WeaponPreviewContent& slot, const content::GunContentLoader& loader = {});
// The base game's shared zone and main archives, as gun content.
base::Result<content::Content> load_weapon_preview_content();

struct PreviewSlot {
  std::int32_t id = 0;
  std::optional<std::string> spec;  // what it shows
  std::uint64_t revision = 0;
  // The custom camo record the shown gun wears (camos 300..308), so that a
  // changed design, above all the editor's working copy, builds it again.
  std::shared_ptr<const gunmodel::CustomCamo> worn;
  eng::ImageId image;
  PreviewImageSize size;
  eng::Entity camera, pivot;
  std::optional<eng::Entity> model;
  bool active = false, camera_active = false;
  float yaw = 0.35f, pitch = 0.2f;
};
// Resource.
struct PreviewSlots {
  std::vector<PreviewSlot> slots;
  bool lights = false;
  bool any_request = false;
  bool waiting = false;  // a request of the last frame still waits for its content
  std::optional<std::int32_t> last_id;
};

// Resource: the character loads of the previews' figures ("char:" specs).
struct PreviewFigureLoads {
  FigureLoads loads;
  FigureLoadStart start;  // empty: from the character's install
};

// The system: takes the frame's preview requests and brings the slots,
// their cameras and the preview records up to date.
void weapon_preview_update(eng::World& world);

}  // namespace ui
