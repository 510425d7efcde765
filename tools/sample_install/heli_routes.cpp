#include "tools/sample_install/heli_routes.hpp"

namespace sample_install {
namespace {

void point(std::vector<EntityKeys>& ents, const char* name, const char* target, const char* origin,
           EntityKeys extra = {}) {
  EntityKeys e = {{"classname", "script_origin"}, {"targetname", name}, {"origin", origin}};
  if (*target) e.push_back({"target", target});
  e.insert(e.end(), extra.begin(), extra.end());
  ents.push_back(std::move(e));
}

}  // namespace

void add_heli_routes(std::vector<EntityKeys>& ents) {
  // In from the west, slowing over the yard and waiting a moment there.
  point(ents, "heli_start", "heli_in_1", "-3000 0 1600");
  point(ents, "heli_in_1", "heli_in_2", "-3000 0 1600", {{"script_airspeed", "60"}, {"script_accel", "30"}});
  point(ents, "heli_in_2", "heli_in_3", "-900 0 1100", {{"script_delay", "1"}, {"angles", "0 0 0"}});
  point(ents, "heli_in_3", "", "0 0 1000", {{"angles", "0 90 0"}});
  // Once around the yard, slowly: the streak test's rocket hits come while
  // it is still on its lap.
  const EntityKeys slow = {{"script_airspeed", "20"}, {"script_accel", "10"}};
  point(ents, "heli_loop_start", "heli_loop_1", "0 0 1000");
  point(ents, "heli_loop_1", "heli_loop_2", "600 600 1000", slow);
  point(ents, "heli_loop_2", "heli_loop_3", "-600 600 1000", slow);
  point(ents, "heli_loop_3", "heli_loop_4", "-600 -600 1000", slow);
  point(ents, "heli_loop_4", "heli_loop_1", "600 -600 1000", slow);
  // Down into the ground east of the walls, fast.
  point(ents, "heli_crash_start", "heli_crash_1", "0 0 0");
  point(ents, "heli_crash_1", "heli_crash_2", "700 0 700", {{"script_airspeed", "80"}, {"script_accel", "60"}});
  point(ents, "heli_crash_2", "", "900 0 0");
  // Out to the north.
  point(ents, "heli_leave", "", "0 4000 2000");
}

}  // namespace sample_install
