#pragma once
// Marks the camera that renders the world through the three-dimensional scope.
namespace ui::scope3d {
struct ScopeCamera3d {};
}  // namespace ui::scope3d
