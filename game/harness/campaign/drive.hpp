#pragma once
// The campaign's drivers for unattended runs of a mission, switched on by
// environment variables (TARNWICK_CAMPAIGN_WALK, _FOLLOW, _FOLLOW_SPEED,
// _RUSH, _PLACE, _MENU, _USE_AT, _COMMAND, _ADS, _THROW, _STANCE, _FIRE,
// _LOOKAT, _LOOKAI): the player stood on fixed points or led behind a
// scripted ally (rushing to awaited triggers, finishing enemies that hold
// the ally up), placed, keys pressed, commands given, menus answered, the
// aim held, grenades thrown and the stance changed on a schedule of script
// time; the aiming driver that turns the player toward actors or given
// points and holds the trigger for him. They fill what the campaign owns:
// campaign::input::ForcedInput, the player's HeldTrigger, his transform and
// view.
#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/app.hpp"
#include "engine/core/world.hpp"
#include "lsc/level/level.hpp"
#include "lsc/vm.hpp"

namespace campaign::script {
struct LevelRunner;
}
namespace campaign::input {
struct ForcedInput;
}

namespace harness::campaign {

// Whether a schedule time s fires in the frame ending at t (t >= s and t - dt < s).
bool fires(double t, double dt, double s);

// "x,y,z;x,y,z..." -> the points with exactly three numbers.
std::vector<lsc::level::Vec3> parse_walk_points(std::string_view text);
// The walk's point at level time t: point floor(t / 4), the last once used up.
std::optional<lsc::level::Vec3> walk_point(std::span<const lsc::level::Vec3> points, double t);

// One placement: the numbers before "@" and the time after it.
struct PlaceEntry {
  std::vector<float> numbers;
  std::optional<double> time;
};
std::vector<PlaceEntry> parse_place_entries(std::string_view text);
// The placements due at t: entries not yet done (bit i mod 32 of `placed`)
// whose time is reached and that hold four numbers (x, y, z, yaw); marks
// them done.
std::vector<std::array<float, 4>> place_due(std::uint32_t& placed, std::string_view text, double t);

// The use schedule ("time,time,..."; words that are not numbers skipped) fires at t.
bool use_fires(std::string_view times, double t, double dt);
// The driver's presses at t: "+attack" twice a second with `fire`, the aim
// commands when the time before "-" of `ads` fires, and each "name@time"
// entry of `command` whose time fires.
void append_driver_commands(std::vector<std::string>& out, bool fire, std::optional<std::string_view> ads,
                            std::optional<std::string_view> command, double t, double dt);

// The follower: the leader's breadcrumbs (level time, origin), the one walked
// to, the path being walked and the enemy stood next to since when.
struct Follower {
  std::vector<std::pair<double, lsc::level::Vec3>> trail;
  std::size_t trail_index = 0;
  std::vector<lsc::level::Vec3> path;
  std::optional<std::pair<std::uint64_t, double>> candidate;
};
struct FollowConfig {
  std::string name;  // a part of the leader's class name
  double start = 0;  // level seconds
  float speed = 250;  // inches per second
  bool rush = false;
};
// "name[@start]" and the speed text (250 when absent or not a number).
FollowConfig parse_follow(std::string_view follow, std::optional<std::string_view> speed, bool rush);
// One frame of following from the player's level position `p`: the new
// position, or none when the player is left where he is (no leader, linked,
// before the start or no trail yet).
std::optional<lsc::level::Vec3> follow_step(lsc::level::LevelState& level, lsc::vm::Vm& vm, Follower& f,
                                            const FollowConfig& cfg, lsc::level::Vec3 p, double t, double dt);

// "response@time,..." -> (response, time) entries whose time parses.
std::vector<std::pair<std::string, double>> parse_menu_entries(std::string_view text);

// The aiming driver's choice of target among the level's actors.
std::optional<glm::vec3> nearest_actor_aim_point(const lsc::level::LevelState& level, glm::vec3 eye,
                                                 std::optional<glm::vec3> best, bool axis_only, bool ally_skip);
std::optional<glm::vec3> nearest_level_point(std::span<const lsc::level::Vec3> points, glm::vec3 eye,
                                             std::optional<glm::vec3> best);
// The first scheduled point ("x,y,z@from-to;...") whose window holds t.
std::optional<lsc::level::Vec3> lookat_point(std::string_view text, double t);
// Whether an alive ally's chest is within 48 inches of the segment eye -> target.
bool ally_in_line(const lsc::level::LevelState& level, glm::vec3 eye, glm::vec3 target);
// Whether script time `now` lies in one of the comma-separated "start-end"
// windows (both ends included; an unreadable start is 0, an unreadable or
// missing end has no limit).
bool ads_window_holds(std::string_view windows, double now);
// The throw asked for at `now` by "name@time" items: 1 (the name "frag") or
// 2 (any other name) while time <= now < time + 0.3, the last such item
// winning; 0 when none.
std::uint8_t throw_request(std::string_view items, double now);
// The stance from "name@time" items: the last item whose time has come sets
// it ("prone", "crouch", any other name "stand"); none before the first.
std::optional<std::string> scripted_stance(std::string_view items, double now);

// The switches, read once when the plugin is built (a resource).
struct DriveSwitches {
  std::optional<std::string> walk, follow, follow_speed, place, menu, use_at, command, ads, throws, stance, lookat;
  bool rush = false, fire = false, lookai = false;
  static DriveSwitches from_environment();
  // Whether a switch of the input (presses, schedules, placements), of the
  // walk (walk, follow) or of the aim (fire, look at actors) is set.
  bool drives_input() const;
  bool drives_walk() const;
  bool drives_aim() const;
};
// The drivers' state for one running level (a resource): the placements
// done and the follower; a new level starts them afresh.
struct DriveState {
  const void* runner = nullptr;
  double start_time = 0;
  std::uint32_t placed = 0;
  Follower follower;
};
// The forced input at script time t (dt the frame): the schedules' aim,
// throw and stance, the trigger, the use presses, the commands, the menu
// answers and the placements due (marked done in `placed`).
void fill_forced_input(::campaign::input::ForcedInput& out, const DriveSwitches& sw, std::uint32_t& placed, double t, double dt);

// One frame (dt long, ending at level time t) of the aiming driver: the
// player's view turned to the target and his trigger held in bursts.
void aim_driver_step(eng::World& world, const ::campaign::script::LevelRunner& r, const DriveSwitches& sw, eng::Entity player,
                     double t, double dt);

// The systems: the forced input ahead of the player's input into the level;
// the walk and follow ahead of the level's frame; the aim after the
// level's stage.
void campaign_drive_input(eng::World& world);
void campaign_drive_walk(eng::World& world);
void campaign_drive_aim(eng::World& world);

// Adds the drivers' systems, each only when one of its switches is set,
// where the campaign ran them inside its own systems.
struct CampaignDrivePlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace harness::campaign
