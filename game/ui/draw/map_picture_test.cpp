/*
 * Checks the picture names built for plain keys, keys with the "sorrel_" prefix and the edge cases
 * between them.
 */
#include "game/ui/draw/map_picture.hpp"

#include <gtest/gtest.h>

namespace ui::draw {
namespace {

TEST(MapPicture, SorrelMapsUseSorrelsOwnNames) {
  struct Case {
    std::string_view kind, key, want;
  };
  // Only a leading prefix with text after it is dropped, so "mp_sorrel_x" stays whole and an empty
  // key leaves just the kind.
  const Case cases[] = {
      {kLoadscreenPicture, "mp_drillyard", "loadscreen_mp_drillyard"},
      {kCompassMapPicture, "mp_saltmarsh", "compass_map_mp_saltmarsh"},
      {kLoadscreenPicture, "sorrel_mp_gantry", "loadscreen_mp_gantry"},
      {kCompassMapPicture, "sorrel_mp_gantry", "compass_map_mp_gantry"},
      // A bare prefix names no Sorrel map.
      {kCompassMapPicture, "sorrel_", "compass_map_sorrel_"},
      {kLoadscreenPicture, "mp_sorrel_x", "loadscreen_mp_sorrel_x"},
      {kLoadscreenPicture, "", "loadscreen_"},
  };
  for (const Case& c : cases) EXPECT_EQ(map_picture(c.kind, c.key), c.want) << c.key;
}

}  // namespace
}  // namespace ui::draw
