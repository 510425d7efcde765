#include "game/wardrobe/camera.hpp"

#include <cstdlib>

#include <gtest/gtest.h>

#include "engine/core/app.hpp"
#include "game/wardrobe/wardrobe.hpp"

namespace wardrobe::camera {
namespace {

TEST(ThirdPersonSwitches, PluginStartsFromTheEnvironment) {
  for (const bool set : {false, true}) {
    if (set)
      ::setenv("TARNWICK_THIRDPERSON", "", 1);
    else
      ::unsetenv("TARNWICK_THIRDPERSON");
    eng::App app;
    app.add_plugin<WardrobePlugin>();
    const auto& view = app.world().resource<third_person_switches>();
    for (std::uint64_t slot = 0; slot < 4; ++slot) EXPECT_EQ(view.third(slot), set) << slot;
    EXPECT_FALSE(view.third(4));
  }
  ::unsetenv("TARNWICK_THIRDPERSON");
}

}  // namespace
}  // namespace wardrobe::camera
