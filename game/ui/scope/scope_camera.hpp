#pragma once
// Marks the camera that renders the world through the two-dimensional scope.
namespace ui::scope {
struct ScopeCamera {};
}  // namespace ui::scope
