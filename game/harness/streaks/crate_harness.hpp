#pragma once
// The crate test (TARNWICK_CRATETEST, its value the screenshot folder): in
// a running match it drops six crates around the local player one after
// another without a courier, walks the player up to each and holds use,
// logs whether each landed, was opened and whether the player was crushed,
// takes three screenshots per crate, reports and quits.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/app.hpp"
#include "engine/core/entity.hpp"
#include "engine/core/transform.hpp"
#include "engine/core/world.hpp"

namespace harness::streaks::crate {

struct CrateTest {
  std::string folder;
  std::optional<glm::vec3> origin;
  std::uint32_t index = 0;
  std::optional<eng::Entity> crate;
  glm::vec3 landing{0.0f};
  std::optional<glm::vec3> landed_at;
  float stage_start = 0;
  std::uint32_t crushed = 0;
  std::uint32_t stage = 0;
  std::vector<std::string> report;
  bool finished = false;
};

// Yaw and pitch that look from `from` to `to`.
std::pair<float, float> look_at(glm::vec3 from, glm::vec3 to);
// A falling crate of ammunition at `pose`, without a courier.
eng::Entity drop_test_crate(eng::World& world, eng::Entity owner, std::uint8_t team, const eng::Transform& pose);
void test_screenshot(eng::World& world, const std::string& folder, const std::string& name);

void build_crate_test(eng::App& app, std::string folder);

}  // namespace harness::streaks::crate
