/*
 * Keeps the list of preview requests and turns a preview with the mouse. preview_request adds to
 * pending and looks the id up among the records; preview_drag works on those records from frame to
 * frame through dragging, drag_id and the last cursor point.
 */
#include "game/ui/previews.hpp"

#include <algorithm>

namespace ui {

const PreviewRecord* preview_request(WeaponPreviews& previews, PreviewRequest request) {
  const std::int32_t id = request.id;
  // Copied before the move below, which may leave the request's string empty.
  const std::string spec = request.spec;
  previews.pending.push_back(std::move(request));
  for (const PreviewRecord& r : previews.records)
    if (r.id == id) return r.spec == spec ? &r : nullptr;
  return nullptr;
}

DragResult preview_drag(WeaponPreviews& previews, std::optional<std::pair<float, float>> cursor, bool held,
                        bool pressed, bool released) {
  // Without a cursor the drag and its last point stay, so turning goes on from there when the
  // cursor is back.
  if (!cursor) return {previews.dragging, std::nullopt};
  if (!held) {
    previews.dragging = false;
    return {};
  }
  const auto [x, y] = *cursor;
  if (pressed && !released) {
    previews.dragging = false;
    for (const PreviewRecord& r : previews.records)
      if (r.visible && x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h) {
        previews.dragging = true;
        previews.drag_id = r.id;
        break;
      }
    if (!previews.dragging) return {};
    // The press point becomes the last point, so the turn below is by zero in this frame.
    previews.last_x = x;
    previews.last_y = y;
  } else if (!previews.dragging) {
    return {};
  }
  for (PreviewRecord& r : previews.records)
    if (r.id == previews.drag_id) {
      r.yaw += (x - previews.last_x) * 0.01f;
      r.pitch = std::clamp(r.pitch + (y - previews.last_y) * 0.01f, -0.6f, 0.6f);
      break;
    }
  previews.last_x = x;
  previews.last_y = y;
  return {true, previews.drag_id};
}

void preview_reset(WeaponPreviews& previews) { previews = WeaponPreviews{}; }

bool preview_drag_first(WeaponPreviews& previews, float distance) {
  const PreviewRecord* first = nullptr;
  for (const PreviewRecord& r : previews.records)
    if (r.visible) {
      first = &r;
      break;
    }
  if (!first) return false;
  const float x = first->x + first->w / 2, y = first->y + first->h / 2;
  preview_drag(previews, std::pair{x, y}, true, true, false);
  // A distance of 40 gives a yaw of 0.4 and a pitch of 0.12.
  preview_drag(previews, std::pair{x + distance, y + distance * 0.3f}, true, false, false);
  preview_drag(previews, std::pair{x + distance, y + distance * 0.3f}, false, false, true);
  return true;
}

}  // namespace ui
