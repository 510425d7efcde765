#pragma once
// Developer drivers and traces of a running mission, switched on by
// environment variables: the player stood on fixed points, led behind a
// scripted ally (rushing to awaited triggers, finishing enemies that hold the
// ally up), placed by queued script requests, keys pressed and menus
// answered on a schedule; the periodic script summary
// and its traces; the aiming driver that turns the player toward actors or
// given points and holds the trigger for him.
#include <cstdint>
#include <span>
#include <utility>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/world.hpp"
#include "lsc/level/level.hpp"
#include "lsc/vm.hpp"

namespace campaign::script {
struct LevelRunner;
}

namespace campaign::devdrive {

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
// whose time is reached and that hold four numbers; marks them done and
// queues "setorigin" and "setplayerangles" on the player's record.
void place_step(lsc::level::LevelState& level, std::uint32_t& placed, std::string_view text, double t);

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

// The frame's driver steps before the pose is mirrored: walk and follow.
void drive_before_frame(eng::World& world, script::LevelRunner& r, eng::Entity player, double t, double dt);
// The scheduled menu responses, after the commands.
void drive_menus(script::LevelRunner& r, double t, double dt);
// The placements, before the requests are drained.
void drive_before_drain(script::LevelRunner& r, double t);

// The lines of the 5-second summary (the traces its switches turn on).
std::vector<std::string> script_summary_lines(script::LevelRunner& r, double t);
// Whether the summary is due: the script time crossed a multiple of 5 s.
bool summary_due(double t, double dt);

// The aiming driver's choice of target among the level's actors.
std::optional<glm::vec3> nearest_actor_aim_point(const lsc::level::LevelState& level, glm::vec3 eye,
                                                 std::optional<glm::vec3> best, bool axis_only, bool ally_skip);
std::optional<glm::vec3> nearest_level_point(std::span<const lsc::level::Vec3> points, glm::vec3 eye,
                                             std::optional<glm::vec3> best);
// The first scheduled point ("x,y,z@from-to;...") whose window holds t.
std::optional<lsc::level::Vec3> lookat_point(std::string_view text, double t);
// Whether an alive ally's chest is within 48 inches of the segment eye -> target.
bool ally_in_line(const lsc::level::LevelState& level, glm::vec3 eye, glm::vec3 target);
// One frame (dt long, ending at level time t) of the aiming driver and the
// stage line of the player.
void aim_driver_step(eng::World& world, script::LevelRunner& r, eng::Entity player, double t, double dt);

// Component on the local player the aiming driver drives: whether it holds
// his trigger. It goes with the player's entity, so a later player (the next
// mission's, another app's) starts with the trigger let go.
struct HeldTrigger {
  bool held = false;
};
// Whether the driver holds `player`'s trigger; false without the component.
bool trigger_held(const eng::World& world, eng::Entity player);
// Holds or lets go of `player`'s trigger (adding the component when needed).
void set_trigger_held(eng::World& world, eng::Entity player, bool held);

}  // namespace campaign::devdrive
