#pragma once
// Marks the camera that renders the world through the three-dimensional scope.
namespace scope3d {
struct ScopeCamera3d {};
}  // namespace scope3d
