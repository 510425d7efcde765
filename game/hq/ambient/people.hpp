#pragma once
// The hub's working soldiers and the recruits who run the obstacle course,
// placed from the training level's named soldiers and lane nodes.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/vec3.hpp>

#include "drelk/entity/entity.hpp"
#include "engine/core/world.hpp"
#include "game/hq/ambient/vehicles.hpp"
#include "game/models/anim_clip.hpp"

namespace hq::ambient {

struct ModelKit;

// The five woodland heads of the training level's soldiers, head 1 to head 5.
inline constexpr std::array<std::string_view, 5> kDezHeads = {
    "head_sp_dez_woodland_1", "head_sp_dez_woodland_2", "head_sp_dez_woodland_3", "head_sp_dez_woodland_4",
    "head_sp_dez_woodland_5"};
inline constexpr std::string_view kDezAssaultBody = "body_sp_dez_woodland_assault_a";

struct WorkerSpec {
  std::string_view key;  // script_noteworthy of the worker's map entity
  std::vector<std::string_view> models, idles;
  std::optional<std::string_view> alternative, gun;
};
std::span<const WorkerSpec> worker_table();

// Idle changes of a worker.
struct Idles {
  std::vector<models::Clip> clips;
  float next = 0;
};
// The clip a worker changes to and how many times it plays: u_pick below
// 0.35 (with two or more clips) picks one of the others by u_index, else the
// base idle two or three times by u_repeat.
struct IdleChoice {
  std::size_t clip = 0;
  std::uint32_t repeats = 1;
};
IdleChoice worker_idle_choice(std::size_t count, float u_pick, float u_index, float u_repeat);

inline constexpr std::array<std::string_view, 7> kRecruitAnims = {
    "combat_jog", "pb_sprint", "pb_prone_crawl", "pb_runjump_takeoff", "pb_crouch2prone", "pb_prone2crouchrun",
    "pb_runjump_land"};

enum Gait : std::uint8_t { Jog = 0, Sprint = 1, Crawl = 2, Jump = 3 };
struct GaitRow {
  std::string_view clip;
  float fallback, cap;  // m/s
};
const GaitRow& gait_row(std::uint8_t gait);

struct RoutePoint {
  glm::vec3 position{0};  // metres
  std::uint8_t gait = Jog;
};
struct NegotiationLink {
  glm::vec3 begin{0}, end{0};  // map inches
};
std::vector<NegotiationLink> collect_negotiation_links(std::span<const drelk::MapEntity> entities);

struct LaneNode {
  glm::vec3 origin{0};  // map inches
  std::optional<std::string> noteworthy;
};
// The chain from "obstacle_lane_node{lane}", at most 33 nodes; none when a
// node lacks an origin or fewer than three are found.
std::optional<std::vector<LaneNode>> lane_nodes(std::span<const drelk::MapEntity> entities, int lane);
// The lap: every leg with the links along it (begin with the leg's gait, end
// as a jump), back to the first node at a jog.
std::vector<RoutePoint> recruit_route(std::span<const LaneNode> nodes, std::span<const NegotiationLink> links);

// What the recruits' stepping knows of a clip.
struct ClipFacts {
  float duration = 0.001f;
  std::optional<float> root_speed;  // inches a second, with root motion only
};
ClipFacts clip_facts(const drelk::DecodedAnim& clip);

struct RunnerMotion {
  std::vector<RoutePoint> route;
  std::uint64_t index = 0;
  bool transition_active = false;
  float transition_until = 0, transition_factor = 1;
  glm::vec3 leg_start{0};
  float t = 0, start = 0, yaw = 0, speed = 0;
};
struct Runner {
  RunnerMotion motion;
  std::unordered_map<std::string, models::Clip> anims;
  models::Clip idle;
};
// An animation to play: a key of kRecruitAnims, or empty for the resting idle.
struct AnimCall {
  std::string_view key;
  float fade = 0, rate = 1;
  bool unless_current = false;
};
struct RunnerStep {
  std::optional<AnimCall> anim;
  std::optional<glm::vec3> position;
  float yaw = 0;
};
using ClipLookup = std::function<std::optional<ClipFacts>(std::string_view key)>;
// One frame of a recruit; `rest_u` in [0, 1) draws the rest after a lap.
RunnerStep recruit_step(RunnerMotion& r, float now, float dt, float previous_height, bool has_idle,
                        const ClipLookup& clips, const GroundProbe& ground, float rest_u);

// Workers then recruits, with their two log lines.
void spawn_hub_people(eng::World& world, const ModelKit& kit, std::span<const drelk::MapEntity> entities);
void cycle_worker_idles(eng::World& world);
void run_recruit_lanes(eng::World& world);

}  // namespace hq::ambient
