#pragma once
// The weapon previews the menus show: records of the previews on screen
// (with the picture once one is made for them), the requests the draw pass
// records each frame, and the mouse drag that turns a preview.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/frame.hpp"

namespace ui {

struct PreviewRecord {
  std::int32_t id = 0;
  std::string spec;
  float x = 0, y = 0, w = 0, h = 0;  // window pixels
  bool visible = false;
  float yaw = 0, pitch = 0;
  std::optional<eng::render::ImageId> picture;  // none while it is being made
};
struct PreviewRequest {
  std::string spec;
  std::uint64_t camo = 0;
  std::array<std::int32_t, 4> rect{};  // x, y, w, h in window pixels
  std::int32_t id = 0;
};

// The resource.
struct WeaponPreviews {
  std::vector<PreviewRecord> records;
  std::vector<PreviewRequest> pending;
  bool dragging = false;
  std::int32_t drag_id = 0;
  float last_x = 0, last_y = 0;
};

// Records the request; the record of that id when it shows the same spec.
const PreviewRecord* preview_request(WeaponPreviews& previews, PreviewRequest request);

struct DragResult {
  bool dragging = false;
  std::optional<std::int32_t> id;  // the preview turned this frame
};
// One frame of the mouse over the previews: a press over a visible preview
// starts dragging it, motion while held turns it (0.01 radian a pixel, the
// pitch within -0.6..0.6), letting go ends it. The press itself turns nothing.
DragResult preview_drag(WeaponPreviews& previews, std::optional<std::pair<float, float>> cursor, bool held,
                        bool pressed, bool released);

// The screenshot driver's drag: press at the first visible preview's centre,
// move by (distance, distance x 0.3), let go. False without a visible preview.
bool preview_drag_first(WeaponPreviews& previews, float distance);

// Forgets every preview, request and drag.
void preview_reset(WeaponPreviews& previews);

}  // namespace ui
