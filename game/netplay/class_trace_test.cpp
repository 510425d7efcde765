// The host's log of what a guest's soldier plays with: one line as it comes
// into play, one when it takes another class in play, none while nothing
// changes or while it is out of play.
#include "game/netplay/class_trace.hpp"

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/app.hpp"
#include "engine/core/log.hpp"
#include "game/loadout/class.hpp"
#include "game/movement/dead.hpp"
#include "game/netplay/net_match_test_support.hpp"
#include "game/netplay/netplay.hpp"

namespace netplay {
namespace {

loadout::PawnClass class_of(std::initializer_list<const char*> guns, std::optional<std::string> item = std::nullopt) {
  loadout::PawnClass cls;
  for (const char* g : guns) cls.guns.push_back({g, "", std::nullopt, 0});
  cls.inventory = std::move(item);
  return cls;
}

TEST(ClassTrace, TheHostTellsEachSpawnAndEachClassTakenInPlayOnce) {
  eng::log::Capture log;
  eng::App app;
  app.add_systems(eng::Update, host_class_trace);
  eng::World& w = app.world();
  NetIdentity id;
  id.name = "Guesty";
  const eng::Entity e = w.spawn(RemotePlayer{1}, std::move(id), class_of({"ak47", "beretta"}),
                                movement::Dead{std::nullopt, 0.0f, false}, ClassWait{});
  const auto count = [&](std::string_view text) { return testing_support::lines_with(log, text); };
  app.update();
  EXPECT_EQ(count("Guesty's soldier"), 0u) << "a soldier waiting for its class is told of";

  w.remove<movement::Dead>(e);
  w.insert(e, ProvisionalClass{});
  app.update();
  app.update();
  EXPECT_EQ(count("netplay: Guesty's soldier spawned with ak47, beretta holding none (the provisional class)"), 1u);

  w.remove<ProvisionalClass>(e);
  w.insert(e, class_of({"m16:", "beretta:"}, "rpg_mp"));
  app.update();
  app.update();
  EXPECT_EQ(count("netplay: Guesty's soldier took m16:, beretta: and rpg_mp holding none"), 1u);

  w.insert(e, movement::Dead{std::nullopt, 0.0f, false});
  app.update();
  w.remove<movement::Dead>(e);
  app.update();
  EXPECT_EQ(count("netplay: Guesty's soldier spawned with m16:, beretta: and rpg_mp holding none"), 1u);
  EXPECT_EQ(count("Guesty's soldier"), 3u);
}

}  // namespace
}  // namespace netplay
