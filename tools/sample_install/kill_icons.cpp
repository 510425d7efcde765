/*
 * Draws kill feed pictures from short lists of rectangles and adds them to the archive entries. A
 * weapon's model stem picks one of five shared silhouettes, while the feed's own icons are built
 * by name. Both kinds end as one list of shapes, which is rasterised to RGBA and encoded. The name
 * and size given for a weapon's definition come from the same lookup as its picture, so the two
 * agree.
 */
#include "tools/sample_install/kill_icons.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "testing/drelk/qzi/writer.hpp"
#include "tools/sample_install/weapons.hpp"

namespace sample_install {
namespace {

// A silhouette: rectangles filled in order, each solid or cut clear
// (pixels, x0 and y0 inclusive, x1 and y1 exclusive).
struct Rect {
  int x0, y0, x1, y1;
  bool solid = true;
};
struct Shape {
  // Carries the canvas size that `pixels` draws on; the name is set later, once for each picture
  // that uses the shape.
  KillIcon icon;
  std::vector<Rect> rects;
};

const Shape kRifle{{"", 64, 16}, {{2, 6, 14, 11}, {14, 5, 40, 10}, {28, 10, 33, 15}, {18, 10, 21, 14}, {40, 6, 62, 8}}};
const Shape kPistol{{"", 32, 16}, {{4, 3, 28, 7}, {6, 7, 11, 15}, {11, 7, 14, 9}}};
const Shape kLauncher{{"", 64, 16}, {{2, 5, 62, 10}, {48, 3, 62, 12}, {24, 10, 27, 15}, {34, 10, 37, 14}}};
const Shape kGrenade{{"", 16, 16}, {{4, 5, 12, 14}, {6, 2, 10, 5}, {10, 3, 13, 4}}};
const Shape kCharge{{"", 16, 16}, {{2, 5, 14, 13}, {11, 1, 12, 5}, {4, 7, 8, 9, false}}};

// The weapons of the shared zone by their model stems.
const Shape* weapon_shape(const std::string& model) {
  if (model == "beretta") return &kPistol;
  if (model == "rpg" || model.starts_with("gl_")) return &kLauncher;
  if (model == "c4") return &kCharge;
  if (model.ends_with("grenade")) return &kGrenade;
  // Any other stem gets the rifle, so the result is never null and callers dereference it without
  // a check.
  return &kRifle;
}

std::vector<Shape> feed_shapes() {
  std::vector<Shape> s;
  auto add = [&](const char* name, Shape shape) {
    shape.icon.name = name;
    s.push_back(std::move(shape));
  };
  // The cuts come last because later rectangles overwrite earlier ones: columns 7 and 8 and rows 6
  // and 7 are cleared through the head.
  add("killiconheadshot", {{"", 16, 16}, {{4, 2, 12, 11}, {6, 11, 10, 14}, {7, 0, 9, 16, false}, {0, 6, 16, 8, false}}});
  add("killiconmelee", {{"", 16, 16}, {{1, 7, 10, 9}, {2, 6, 10, 7}, {10, 4, 12, 12}, {12, 6, 16, 10}}});
  const Shape skull{{"", 16, 16}, {{3, 2, 13, 11}, {5, 11, 11, 14}, {5, 5, 7, 8, false}, {9, 5, 11, 8, false}}};
  add("killiconsuicide", skull);
  // The scoreboard's mark beside a dead player's row.
  add("hud_status_dead", skull);
  add("killiconfalling", {{"", 16, 16}, {{7, 1, 9, 10}, {3, 9, 13, 11}, {5, 11, 11, 13}, {7, 13, 9, 15}}});
  add("hud_us_grenade", kGrenade);
  add("hud_us_flashgrenade", {{"", 16, 16}, {{5, 3, 11, 14}, {6, 1, 10, 3}, {7, 6, 9, 11, false}}});
  add("hud_us_stungrenade", {{"", 16, 16}, {{4, 4, 12, 14}, {6, 2, 10, 4}, {6, 7, 10, 8, false}, {6, 10, 10, 11, false}}});
  add("hud_us_smokegrenade", {{"", 16, 16}, {{5, 4, 11, 15}, {6, 2, 10, 4}, {2, 0, 5, 3}, {11, 0, 14, 3}}});
  add("death_helicopter", {{"", 64, 16}, {{14, 6, 40, 12}, {40, 7, 60, 9}, {56, 4, 59, 9}, {4, 2, 50, 3}, {26, 3, 28, 6}, {16, 12, 38, 13}}});
  add("death_airstrike", {{"", 64, 16}, {{6, 7, 58, 10}, {26, 2, 36, 15}, {6, 4, 10, 7}, {58, 8, 62, 9}}});
  add("ks:sentry_gun", {{"", 16, 16}, {{4, 4, 14, 8}, {14, 5, 16, 6}, {7, 8, 9, 12}, {3, 12, 13, 14}}});
  add("ks:care_package", {{"", 16, 16}, {{2, 4, 14, 14}, {2, 8, 14, 9, false}, {7, 4, 9, 14, false}}});
  return s;
}

std::vector<std::uint8_t> pixels(const Shape& shape) {
  const int w = shape.icon.width, h = shape.icon.height;
  // Starts as zeros, so pixels no rectangle reaches stay clear; a 64 by 16 icon takes 4096 bytes.
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w * h * 4), 0);
  // Rectangles are clipped to the canvas, so one that overhangs the edge can't write outside the
  // buffer.
  for (const Rect& r : shape.rects)
    for (int y = std::max(r.y0, 0); y < std::min(r.y1, h); ++y)
      for (int x = std::max(r.x0, 0); x < std::min(r.x1, w); ++x) {
        std::uint8_t* p = &rgba[static_cast<std::size_t>((y * w + x) * 4)];
        // One value fills colour and alpha alike: solid gives opaque white, and a cut gives the
        // same four zeros as untouched ground.
        const std::uint8_t v = r.solid ? 255 : 0;
        p[0] = p[1] = p[2] = p[3] = v;
      }
  return rgba;
}

}  // namespace

KillIcon weapon_kill_icon(const std::string& model) {
  KillIcon icon = weapon_shape(model)->icon;
  icon.name = "hud_icon_" + model;
  return icon;
}

std::int32_t kill_icon_ratio(const KillIcon& icon) {
  // The wider test must come first, since a 64 by 16 icon passes both: it gives 2, 32 by 16 gives
  // 1 and 16 by 16 gives 0.
  if (icon.width >= 4 * icon.height) return 2;
  return icon.width >= 2 * icon.height ? 1 : 0;
}

void add_kill_icon_images(std::vector<testing::QzdEntry>& entries) {
  std::vector<Shape> shapes = feed_shapes();
  for (const std::string& model : sample_weapon_models()) {
    // A copy, because several models can share one silhouette and each needs its own name.
    Shape s = *weapon_shape(model);
    s.icon = weapon_kill_icon(model);
    shapes.push_back(std::move(s));
  }
  for (const Shape& s : shapes)
    entries.push_back({fmt::format("images/{}.qzi", s.icon.name), testing::write_rgba_qzi(s.icon.width, s.icon.height, pixels(s)), true});
}

}  // namespace sample_install
