#include "tools/sample_install/movement_course.hpp"

#include <cmath>
#include <cstdint>

namespace sample_install {
namespace {
namespace tw = testing::drelk;
using drelk::Vec3f;

void add_brush(tw::ClipMapSpec& c, Vec3f mins, Vec3f maxs) {
  tw::ClipBrushSpec b = tw::clip_brush(mins, maxs);
  b.contents = 0x1;
  b.axial_materials = {0, 0, 0, 0, 0, 0};
  c.brushes.push_back(b);
  c.leaf_brush_nodes[0].brushes.push_back(static_cast<std::uint16_t>(c.brushes.size() - 1));
}

// A wedge in x..x+length (y0..y1) rising towards +x by `degrees`: its box
// cut by one sloped side plane.
void add_ramp(tw::ClipMapSpec& c, float x, float length, float y0, float y1, float degrees) {
  const float a = degrees * 3.14159265f / 180.0f;
  const float top = length * std::tan(a);
  // Inside: z <= (px - x) tan a, that is (-sin a) px + (cos a) z <= -x sin a.
  c.planes.push_back({{-std::sin(a), 0, std::cos(a)}, -x * std::sin(a)});
  const auto side = static_cast<std::uint32_t>(c.sides.size());
  c.sides.push_back(tw::clip_side(static_cast<std::uint32_t>(c.planes.size() - 1), 0));
  tw::ClipBrushSpec b = tw::clip_brush({x, y0, 0}, {x + length, y1, top}, side, 1);
  b.contents = 0x1;
  b.axial_materials = {0, 0, 0, 0, 0, 0};
  c.brushes.push_back(b);
  c.leaf_brush_nodes[0].brushes.push_back(static_cast<std::uint16_t>(c.brushes.size() - 1));
}

}  // namespace

void add_movement_course(tw::ClipMapSpec& c) {
  add_brush(c, {0, -260, 0}, {96, -200, 16});     // a 16 in step, walked onto along +x
  add_ramp(c, 150, 100, -260, -200, 25);            // 25 degrees: walkable
  add_ramp(c, 150, 40, -360, -320, 60);             // 60 degrees: too steep
  add_brush(c, {-200, -300, 0}, {-100, -292, 44});  // a low wall for cover, above the 40 in probe
}

}  // namespace sample_install
