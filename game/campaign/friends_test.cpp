/*
 * Checks the turret rotation, the naming rules and the published name by calling the functions
 * directly, without a world or a ray cast.
 */
#include "game/campaign/friends.hpp"

#include <gtest/gtest.h>

namespace campaign {
namespace {

namespace lvl = lsc::level;

TEST(TurretAim, BoneXAxisPointsAlongTheView) {
  // Includes straight up and down, where x and z are 0 and the yaw has no meaning, and vectors
  // that are not unit length, such as (1, 1, 1).
  const glm::vec3 cases[] = {{1, 0, 0}, {0, 0, -1}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {1, 1, 1}, {0.3f, -0.2f, 2}};
  for (const glm::vec3& d : cases) {
    const glm::vec3 x = turret_bone_rotation(d) * glm::vec3(1, 0, 0);
    const glm::vec3 want = glm::normalize(d);
    // Compares the rotated axis, not the quaternion, since q and -q are the same rotation.
    EXPECT_NEAR(glm::length(x - want), 0.0f, 1e-5f) << d.x << " " << d.y << " " << d.z;
  }
  // Straight up: yaw 0 and pitch 90 degrees, a quarter turn about z.
  const glm::quat up = turret_bone_rotation({0, 1, 0});
  // A quarter turn has a half angle of 45 degrees, so z and w are both sqrt(0.5).
  EXPECT_NEAR(up.z, std::sqrt(0.5f), 1e-6f);
  EXPECT_NEAR(up.w, std::sqrt(0.5f), 1e-6f);
  // A view that cannot be normalised leaves the bone straight.
  for (const glm::vec3& bad : {glm::vec3(0), glm::vec3(NAN, 0, 0)}) {
    const glm::quat q = turret_bone_rotation(bad);
    EXPECT_EQ(q, glm::quat(1, 0, 0, 0));
  }
}

// Actor_ally_rifle, with a capital A, misses the case-sensitive prefix and gets a rank: 2002 % 4 =
// 2 is Gunner and 2002 % 1000 = 2.
TEST(FriendNames, Fallbacks) {
  const std::tuple<const char*, std::uint64_t, const char*> cases[] = {
      {"actor_ally_medic", 100123, "Medic"},   {"actor_ally_rifle", 100123, "DEZ 123"},
      {"actor_axis_rifle", 100004, "Mercenary 4"}, {"actor_axis_rifle", 100005, "Sentry 5"},
      {"actor_axis_rifle", 100007, "Rifleman 7"},  {"Actor_ally_rifle", 2002, "Gunner 2"},
  };
  for (const auto& [cls, id, want] : cases) EXPECT_EQ(campaign_friend_default_name(cls, id), want) << cls;
}

TEST(FriendNames, WhoIsNamedAndHow) {
  struct Case {
    const char* name;
    bool alive;
    const char* team;
    // Unset means the test creates no VM object for the entity, while an empty string is still
    // written as a field.
    std::optional<const char*> script_name;
    std::optional<const char*> key;
    std::optional<std::string> shown;
  };
  const Case cases[] = {
      {"script name first", true, "allies", "Pvt. Hale", "Hale", "Pvt. Hale"},
      {"undefined name gives the key", true, "allies", "undefined", "Hale", "Hale"},
      {"empty name gives the key", true, "allies", "", "Hale", "Hale"},
      {"no name, no key", true, "allies", std::nullopt, std::nullopt, "DEZ 42"},
      {"dead friend", false, "allies", "Pvt. Hale", std::nullopt, std::nullopt},
      {"enemy", true, "axis", "Pvt. Hale", std::nullopt, std::nullopt},
      {"team in capitals", true, "Allies", "Pvt. Hale", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    lsc::vm::Vm vm = lsc::vm::vm_new();
    lvl::LevelEntity rec;
    // The fallback for this id is DEZ 42, from 100042 % 1000.
    rec.id = 100042;
    rec.classname = "actor_ally_rifle";
    rec.alive = c.alive;
    rec.team = c.team;
    if (c.key) rec.spawn_keys = {{"script_friendname", *c.key}};
    if (c.script_name) {
      const lsc::ScriptValue obj = lsc::vm::vm_entity_object_or_new(vm, rec.id);
      lsc::vm::vm_set_field(vm, *lsc::vm::vm_entity_object(vm, rec.id), "name", lsc::ScriptValue::of_str(lsc::Text(*c.script_name)));
      (void)obj;
    }
    EXPECT_EQ(friend_name_of(rec, vm), c.shown) << c.name;
  }
}

// The name is global to the process, so the last step also leaves it empty for later tests.
TEST(FriendNames, PublishedUntilReplaced) {
  set_campaign_friend_name_text("Hale");
  EXPECT_EQ(campaign_friend_name_text(), "Hale");
  set_campaign_friend_name_text(std::nullopt);
  EXPECT_EQ(campaign_friend_name_text(), std::nullopt);
}

}  // namespace
}  // namespace campaign
