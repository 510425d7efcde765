#include "tools/sample_install/hub_life.hpp"

#include <string>

#include "tools/sample_install/bodies.hpp"

namespace sample_install {
namespace {

void node(std::vector<EntityKeys>& ents, std::string name, std::string target, std::string origin, EntityKeys extra = {}) {
  EntityKeys e = {{"classname", "script_origin"}, {"targetname", std::move(name)}, {"origin", std::move(origin)}};
  if (!target.empty()) e.push_back({"target", std::move(target)});
  e.insert(e.end(), extra.begin(), extra.end());
  ents.push_back(std::move(e));
}

}  // namespace

void add_hub_life(std::vector<EntityKeys>& ents) {
  // Three figures in black kit by the west wall (the woodland one is no figure).
  ents.push_back({{"classname", "actor_ally_dez_blackkit_m4"}, {"model", "body_complete_sample_blackkit"},
                  {"origin", "-420 -300 0"}, {"angles", "0 0 0"}});
  ents.push_back({{"classname", "actor_ally_dez_blackkit_mp5sd"}, {"model", "body_complete_sample_blackkit"},
                  {"origin", "-420 -260 0"}, {"angles", "0 10 0"}, {"script_noteworthy", "dez2"}});
  ents.push_back({{"classname", "actor_ally_dez_blackkit_winchester"}, {"model", "body_complete_sample_blackkit"},
                  {"origin", "-420 -220 0"}, {"angles", "0 -10 0"}, {"script_noteworthy", "officer"}});
  ents.push_back({{"classname", "actor_ally_dez_woodland_m4"}, {"model", "body_complete_sample_blackkit"},
                  {"origin", "-420 -180 0"}});
  // The helicopter's loop high over the yard.
  ents.push_back({{"classname", "script_vehicle"}, {"vehicletype", "blackhawk"}, {"model", kHubHelicopter},
                  {"origin", "0 -900 1400"}, {"target", "hq_heli_1"}});
  node(ents, "hq_heli_1", "hq_heli_2", "900 -900 1400", {{"speed", "40"}});
  node(ents, "hq_heli_2", "hq_heli_3", "900 900 1400");
  node(ents, "hq_heli_3", "hq_heli_4", "-900 900 1400");
  node(ents, "hq_heli_4", "hq_heli_1", "-900 -900 1400");
  // A road across the north of the yard with a stop halfway, one truck per spawn group.
  for (int group = 0; group < 8; ++group)
    ents.push_back({{"classname", "script_vehicle"}, {"vehicletype", "truck"}, {"model", kHubTruck},
                    {"origin", "-440 440 0"}, {"target", "hq_road_1"},
                    {"script_vehiclespawngroup", std::to_string(group)}});
  node(ents, "hq_road_1", "hq_road_2", "-440 440 0", {{"speed", "20"}});
  node(ents, "hq_road_2", "hq_road_3", "0 440 0", {{"script_stopnode", "1"}});
  node(ents, "hq_road_3", "", "440 440 0");
  // Two workers: the chair worker stands where its origin marker is.
  ents.push_back({{"classname", "actor_ally_dez_woodland"}, {"script_noteworthy", "chair_guy"}, {"origin", "-300 -420 0"}});
  node(ents, "hq_chair", "", "-320 -440 0", {{"script_noteworthy", "chair_guy_origin"}, {"angles", "0 90 0"}});
  ents.push_back({{"classname", "actor_ally_dez_woodland"}, {"script_noteworthy", "dez_guard_1"}, {"origin", "-260 -420 0"},
                  {"angles", "0 90 0"}});
  // Lane 1: out east, a crawl, a jump over the low box and back.
  node(ents, "obstacle_lane_node1", "hq_lane_2", "-100 -200 0");
  node(ents, "hq_lane_2", "hq_lane_3", "100 -200 0", {{"script_noteworthy", "prone"}});
  node(ents, "hq_lane_3", "hq_lane_4", "200 -200 0", {{"script_noteworthy", "stand"}});
  node(ents, "hq_lane_4", "", "300 -200 0");
  ents.push_back({{"classname", "node_negotiation_begin"}, {"targetname", "hq_jump_begin"}, {"target", "hq_jump_end"},
                  {"origin", "0 -205 0"}});
  node(ents, "hq_jump_end", "", "40 -205 0");
}

}  // namespace sample_install
