/*
 * Checks which zone decides a name and what is spawned when surfaces or content are missing. The
 * zones are made by hand from models that have a first level of detail or none, and Loaded puts
 * them into a world with the stores the lookup needs. Entity counts after each case show that
 * failed calls leave nothing behind.
 */
#include "game/killstreaks/heli_vehicle.hpp"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "drelk/zone/zone.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/world.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/content/content.hpp"

namespace killstreaks {
namespace {

drelk::ZoneAsset model(std::string name, bool lods) {
  drelk::XModelAsset m;
  m.name = std::move(name);
  // Two surfaces named by the first level of detail that the model lacks:
  // neither can be built.
  if (lods) m.lods.push_back({0.0f, 2, 0});
  return {static_cast<std::uint32_t>(drelk::AssetType::XModel), std::move(m)};
}

struct Loaded {
  eng::World w;
  // All four stores must be present along with the content, or the lookup returns none before it
  // reads a zone and the tests would pass or fail for the wrong reason.
  explicit Loaded(std::vector<drelk::Zone> zones) {
    content::Content c;
    c.zones = std::make_shared<const std::vector<drelk::Zone>>(std::move(zones));
    w.insert_resource(std::move(c));
    w.init_resource<eng::Assets<eng::Mesh>>();
    w.init_resource<eng::Assets<eng::StandardMaterial>>();
    w.init_resource<eng::Assets<eng::Image>>();
    w.init_resource<eng::Assets<eng::SkinnedMeshInverseBindposes>>();
  }
  // Applies the commands after the call, so the tests can read the root's components and count
  // entities.
  std::optional<eng::Entity> spawn(std::string_view name) {
    auto e = streak_model_from_zone(w, name, eng::Transform::from_xyz(1, 2, 3));
    w.apply_commands();
    return e;
  }
};

TEST(StreakVehicleModel, FirstZoneHoldingTheNameDecides) {
  drelk::Zone a, b;
  a.assets.push_back(model("vehicle_x", false));
  b.assets.push_back(model("vehicle_x", true));
  b.assets.push_back(model("vehicle_y", true));
  Loaded l({a, b});
  // Zone b has a usable vehicle_x, but the search does not go on to it once zone a has matched.
  EXPECT_FALSE(l.spawn("vehicle_x"));  // the first zone's has no levels of detail
  EXPECT_FALSE(l.spawn("vehicle_z"));
  const auto y = l.spawn("vehicle_y");
  ASSERT_TRUE(y);
  // Its surfaces all fail: the root alone, named and placed.
  EXPECT_EQ(l.w.get<eng::Name>(*y)->value, "vehicle_y");
  EXPECT_EQ(l.w.get<eng::Transform>(*y)->translation, glm::vec3(1, 2, 3));
  EXPECT_FALSE(l.w.get<eng::Children>(*y));
  // One entity in all: the two failed calls queued nothing, and vehicle_y's two surfaces added no
  // children.
  EXPECT_EQ(l.w.entity_count(), 1u);
}

TEST(StreakVehicleModel, NothingWithoutLoadedContent) {
  eng::World w;
  EXPECT_FALSE(streak_model_from_zone(w, "vehicle_y", eng::Transform{}));
  EXPECT_EQ(w.entity_count(), 0u);
}

}  // namespace
}  // namespace killstreaks
