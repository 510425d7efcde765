/*
 * Stands soldiers at places named in the map and keeps them moving. spawn_hub_people runs first
 * and puts an Idles or a Runner component next to an AnimPlayer on each soldier's root entity;
 * cycle_worker_idles and run_recruit_lanes then find their soldiers by those components. Lanes are
 * read as map entities in inches, and recruit_route turns them into engine positions in metres
 * that are walked as a closed loop. recruit_step holds the movement rules and touches no world:
 * clip facts, ground height and the random draw are passed in, and its caller applies the returned
 * pose and animation.
 */
#include "game/hq/ambient/people.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "base/random.hpp"
#include "drelk/xanim/sample.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/log.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/dev/timing.hpp"
#include "game/hq/ambient/figures.hpp"
#include "game/hq/ambient/kit.hpp"
#include "game/killstreaks/targetnames.hpp"
#include "game/models/anim_player.hpp"
#include "game/models/units.hpp"
#include "game/perf/spans.hpp"
#include "game/state/match_random.hpp"
#include "game/thirdperson/names.hpp"

namespace hq::ambient {
namespace {

const std::vector<WorkerSpec> kWorkers = {
    {"chair_guy",
     {kDezAssaultBody, kDezHeads[2]},
     {"training_laptop_idle", "training_laptop_twitch", "training_laptop_lookup"},
     "chair_guy_origin",
     std::nullopt},
    {"range_sergeant",
     {"body_complete_sp_dez_woodland_sergeant"},
     {"training_sergeant_idle_a", "training_sergeant_idle_b"},
     std::nullopt,
     "m4:gl"},
    {"dez_guard_1", {kDezAssaultBody, kDezHeads[3]}, {kSoldierIdle2}, std::nullopt, "mp5:"},
    {"dez_guard_2", {"body_sp_dez_woodland_support_a", kDezHeads[4]}, {kSoldierIdle3}, std::nullopt, "winchester1200:"},
};

constexpr GaitRow kGaits[] = {
    {"combat_jog", 4.826f, 6.7564f},
    {"pb_sprint", 6.35f, 8.89f},
    {"pb_prone_crawl", 1.143f, 1.6002f},
    {"pb_runjump_takeoff", 3.81f, 5.334f},
};

glm::vec3 map_to_engine(glm::vec3 p) { return models::game_pos_to_engine(p.x, p.y, p.z); }

// The root speed in m/s when it counts (root motion above 5 inches a second).
std::optional<float> counted_root_speed(const std::optional<ClipFacts>& facts) {
  // None makes the caller use the gait's fallback pace; 100 inches a second passes and becomes
  // 2.54 m/s.
  if (!facts || !facts->root_speed || *facts->root_speed <= 5.0f) return std::nullopt;
  return *facts->root_speed * 0.0254f;
}

const drelk::MapEntity* by_noteworthy(std::span<const drelk::MapEntity> entities, std::string_view key) {
  for (const auto& e : entities)
    if (drelk::ent_get(e, "script_noteworthy") == key) return &e;
  return nullptr;
}

// A null clip still gets a small positive length.
float clip_seconds(const models::Clip& clip) { return clip ? thirdperson::clip_duration(*clip) : 0.001f; }

}  // namespace

std::span<const WorkerSpec> worker_table() { return kWorkers; }

IdleChoice worker_idle_choice(std::size_t count, float u_pick, float u_index, float u_repeat) {
  if (count >= 2 && u_pick < 0.35f) {
    // With three clips and u_index 0.99, 0.99 * 2 truncates to 1 and clip 2 is chosen. The min
    // keeps the index in range should the product reach the count of others.
    const auto others = count - 1;
    return {1 + std::min<std::size_t>(static_cast<std::size_t>(u_index * static_cast<float>(others)), others - 1), 1};
  }
  // An empty list also ends here with clip 0, so the caller has to rule out count 0 before
  // indexing.
  return {0, u_repeat < 0.5f ? 2u : 3u};
}

// Values above 3 fall back to the jump row instead of reading past the table.
const GaitRow& gait_row(std::uint8_t gait) { return kGaits[std::min<std::uint8_t>(gait, 3)]; }

std::vector<NegotiationLink> collect_negotiation_links(std::span<const drelk::MapEntity> entities) {
  const auto by_name = killstreaks::entities_by_targetname(entities);
  std::vector<NegotiationLink> links;
  for (const auto& e : entities) {
    if (drelk::ent_classname(e) != "node_negotiation_begin") continue;
    const auto origin = drelk::ent_origin(e);
    const auto target = drelk::ent_get(e, "target");
    if (!origin || !target) continue;
    const auto it = by_name.find(*target);
    // A begin node whose target names no entity gives no link, and neither does one whose end has
    // no origin.
    if (it == by_name.end()) continue;
    const auto end = drelk::ent_origin(*it->second);
    if (!end) continue;
    links.push_back({{(*origin)[0], (*origin)[1], (*origin)[2]}, {(*end)[0], (*end)[1], (*end)[2]}});
  }
  return links;
}

std::optional<std::vector<LaneNode>> lane_nodes(std::span<const drelk::MapEntity> entities, int lane) {
  const auto by_name = killstreaks::entities_by_targetname(entities);
  std::vector<LaneNode> nodes;
  std::string name = "obstacle_lane_node" + std::to_string(lane);
  // The limit also ends chains that loop: a node that targets itself is repeated until 33 entries
  // exist.
  while (nodes.size() < 33) {
    const auto it = by_name.find(name);
    // A target that names nothing ends the chain but keeps the nodes gathered so far.
    if (it == by_name.end()) break;
    const auto origin = drelk::ent_origin(*it->second);
    if (!origin) return std::nullopt;
    nodes.push_back({{(*origin)[0], (*origin)[1], (*origin)[2]}, drelk::ent_get(*it->second, "script_noteworthy")});
    const auto next = drelk::ent_get(*it->second, "target");
    if (!next) break;
    name = *next;
  }
  if (nodes.size() < 3) return std::nullopt;
  return nodes;
}

std::vector<RoutePoint> recruit_route(std::span<const LaneNode> nodes, std::span<const NegotiationLink> links) {
  std::vector<RoutePoint> route;
  if (nodes.empty()) return route;
  // The gait carries over from leg to leg until a node names another one. With "prone" on the
  // third node and "stand" on the fourth, only the leg between them is crawled.
  std::uint8_t gait = Jog;
  // A route point carries the gait used to reach it, so node i sets the gait of point i + 1 and
  // the last node's own word is not read.
  for (std::size_t i = 0; i + 1 < nodes.size(); ++i) {
    if (nodes[i].noteworthy == "prone") gait = Crawl;
    else if (nodes[i].noteworthy == "stand") gait = Jog;
    else if (nodes[i].noteworthy == "sprint") gait = Sprint;
    const glm::vec2 a(nodes[i].origin), b(nodes[i + 1].origin);
    const float len = glm::length(b - a);
    // Two nodes at the same spot would divide by zero; with a zero direction, along is 0 and the
    // leg takes no links.
    const glm::vec2 dir = len > 0 ? (b - a) / len : glm::vec2(0);
    std::vector<std::pair<float, const NegotiationLink*>> kept;
    for (const auto& link : links) {
      const glm::vec2 rel = glm::vec2(link.begin) - a;
      const float along = glm::dot(rel, dir);
      // As dir has unit length, this cross product is the sideways distance in inches. On a leg
      // from (0, 0) to (200, 0), a link beginning at (100, 10) has along 100 and off 10 and is
      // kept; one at (100, 50) is too far off.
      const float off = std::abs(rel.x * dir.y - rel.y * dir.x);
      if (along > 0 && along < len && off < 40.0f) kept.emplace_back(along, &link);
    }
    // The runner must meet the links in walking order, whatever their order in the map; links at
    // equal distance keep their map order.
    std::stable_sort(kept.begin(), kept.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    for (const auto& [along, link] : kept) {
      route.push_back({map_to_engine(link->begin), gait});
      route.push_back({map_to_engine(link->end), Jump});
    }
    route.push_back({map_to_engine(nodes[i + 1].origin), gait});
  }
  // The closing leg is added outside the loop, so no links are looked up along it.
  route.push_back({map_to_engine(nodes[0].origin), Jog});
  return route;
}

ClipFacts clip_facts(const drelk::DecodedAnim& clip) {
  ClipFacts facts;
  facts.duration = thirdperson::clip_duration(clip);
  if (clip.delta_trans) {
    // Position 1.0 is the end of the clip, so this is the net horizontal travel over its length:
    // 200 inches in 2 s give 100. Movement that returns to its start counts as almost nothing.
    const drelk::AnimVec3 end = drelk::xanim_delta_trans_at(clip, 1.0f);
    facts.root_speed = std::hypot(end[0], end[1]) / std::max(facts.duration, 0.001f);
  }
  return facts;
}

RunnerStep recruit_step(RunnerMotion& r, float now, float dt, float previous_height, bool has_idle,
                        const ClipLookup& clips, const GroundProbe& ground, float rest_u) {
  RunnerStep out;
  out.yaw = r.yaw;
  if (r.route.empty()) return out;
  // A long frame counts as at most 0.1 s, which limits the speed change to 1.27 m/s and keeps the
  // runner from leaping ahead.
  dt = std::min(dt, 0.1f);
  // The exponential form makes the easing of yaw (kY) and height (kH) nearly independent of frame
  // rate; at 0.1 s the shares are about 0.45 and 0.75.
  const float accel = 12.7f * dt, kY = 1 - std::exp(-6.0f * dt), kH = 1 - std::exp(-14.0f * dt);
  if (now < r.start) {
    if (has_idle) out.anim = AnimCall{"", 0.4f, 1.0f, true};
    // Each lap therefore accelerates from a standstill.
    r.speed = 0;
    return out;
  }
  if (r.index >= r.route.size()) r.index = 0;
  const RoutePoint target = r.route[r.index];
  const GaitRow& row = gait_row(target.gait);
  const auto facts = clips(row.clip);
  const auto root = counted_root_speed(facts);
  const float natural = root.value_or(row.fallback);
  // A transition scales the target pace while it lasts: 0 brings the runner to a halt for going
  // prone, 0.8 slows a landing.
  const float factor = r.transition_active && now < r.transition_until ? r.transition_factor : 1.0f;
  r.speed += std::clamp(std::min(natural, row.cap) * factor - r.speed, -accel, accel);
  const glm::vec2 leg(target.position.x - r.leg_start.x, target.position.z - r.leg_start.z);
  // t is the fraction of the leg covered, measured on the ground plane: 2.5 m/s for 0.1 s on a 5 m
  // leg adds 0.05. The lower bound lets a moving runner finish a leg of no length.
  r.t += r.speed * dt / std::max(glm::length(leg), 0.001f);

  // Arrival only moves the state on to the next leg. No position is returned, so the soldier keeps
  // last frame's pose, and any overshoot past the point is dropped.
  if (r.t >= 1) {
    r.leg_start = target.position;
    r.t = 0;
    r.index += 1;
    if (r.index < r.route.size()) {
      const std::uint8_t g = target.gait, g2 = r.route[r.index].gait;
      std::optional<std::pair<std::string_view, float>> transition;
      // The order of the cases matters: a jump that leads into a crawl takes this transition, not
      // the landing.
      if (g2 == Crawl && g != Crawl) transition = {{"pb_crouch2prone", 0.0f}};
      else if (g == Jump && g2 != Jump) transition = {{"pb_runjump_land", 0.8f}};
      else if (g == Crawl) transition = {{"pb_prone2crouchrun", 0.4f}};
      if (transition)
        if (const auto t = clips(transition->first)) {
          r.transition_active = true;
          // A clip of 1 s holds back the gait animation and scales the pace for 0.85 s.
          r.transition_until = now + 0.85f * t->duration;
          r.transition_factor = transition->second;
          out.anim = AnimCall{transition->first, 0.12f, 1.0f, false};
        }
    } else {
      r.index = 0;
      // The last route point is the first node, so the runner rests where the next lap begins. At
      // now 10 with rest_u 0.5 the start is 16.
      r.start = now + 4 + 4 * rest_u;
      r.transition_active = false;
    }
    return out;
  }

  glm::vec3 pos = r.leg_start + (target.position - r.leg_start) * r.t;
  if (target.gait == Jump) {
    // Half a sine wave on top of the straight line between the points: nothing at either end,
    // 0.762 m at the middle. The ground is not probed here, as it would pull the runner out of the
    // air.
    pos.y += std::sin(r.t * std::numbers::pi_v<float>) * 0.762f;
  } else if (const auto h = ground ? ground(pos) : std::nullopt) {
    pos.y = *h;
    // Eases from the height of the last frame so that steps in the ground don't jerk the body; a
    // runner standing still takes the ground height at once.
    if (r.speed > 0) pos.y = previous_height + (pos.y - previous_height) * kH;
  }
  // A leg of no length has no heading, so the old yaw stays.
  if (glm::dot(leg, leg) > 1e-6f) r.yaw = wrap_angle(r.yaw + wrap_angle(heading(r.leg_start, target.position) - r.yaw) * kY);
  out.position = pos;
  out.yaw = r.yaw;
  // The pose still goes out, but without an animation, since a gait call here would replace the
  // transition clip.
  if (r.transition_active && now < r.transition_until) return out;
  r.transition_active = false;
  if (facts) {
    const bool jump = target.gait == Jump;
    // Matches the playback to the pace so the feet don't slide: 1.27 m/s with a root speed of 2.54
    // plays at half rate. Jumps and clips without counted root motion play at normal rate.
    const float rate = jump ? 1.0f : root ? std::clamp(r.speed / *root, 0.3f, 1.5f) : 1.0f;
    out.anim = AnimCall{row.clip, jump ? 0.08f : 0.25f, rate, true};
  }
  return out;
}

namespace {

// The skeleton is not yet on the entity; the caller inserts it together with the other components.
struct Built {
  eng::Entity root;
  models::Skeleton skeleton;
};

// A soldier of the given models at `tf`; none when no model is found.
std::optional<Built> spawn_soldier(eng::Commands& cmds, const ModelKit& kit, std::string name, const eng::Transform& tf,
                                   std::span<const std::string_view> keys, std::optional<std::string_view> gun) {
  std::vector<std::shared_ptr<const models::ZoneModel>> parts;
  for (std::string_view key : keys)
    if (auto m = kit.model(key)) parts.push_back(std::move(m));
  // Parts that aren't found are skipped, so a soldier may appear with only some of them.
  if (parts.empty()) return std::nullopt;
  Built b{cmds.spawn(eng::Name{std::move(name)}, tf, eng::Visibility::Inherited).id(), {}};
  kit.spawn_parts(cmds, b.skeleton, b.root, parts);
  if (gun) kit.hold_gun(cmds, b.skeleton, *gun);
  return b;
}

}  // namespace

void spawn_hub_people(eng::World& world, const ModelKit& kit, std::span<const drelk::MapEntity> entities) {
  const float now = world.resource<eng::Time>().elapsed_secs();
  auto cmds = world.commands();
  std::size_t workers = 0;
  for (const WorkerSpec& row : kWorkers) {
    const drelk::MapEntity* e = by_noteworthy(entities, row.key);
    if (!e) continue;
    // The alternative only replaces the place to stand; the entity named by key must exist too, or
    // the worker is left out above.
    if (row.alternative)
      if (const auto* alt = by_noteworthy(entities, *row.alternative)) e = alt;
    const auto origin = drelk::ent_origin(*e);
    if (!origin) continue;
    eng::Transform tf;
    tf.translation = models::game_pos_to_engine(*origin);
    tf.rotation = glm::angleAxis(drelk::ent_angles(*e)[1] * models::kDegToRad, glm::vec3(0, 1, 0));
    auto built = spawn_soldier(cmds, kit, "hq worker " + std::string(row.key), tf, row.models, row.gun);
    if (!built) continue;
    Idles idles;
    for (std::string_view key : row.idles)
      if (auto clip = kit.clip(key)) idles.clips.push_back(std::move(clip));
    models::AnimPlayer animator;
    if (!idles.clips.empty()) {
      models::animator_play(animator, idles.clips.front(), 0.0f);
      // Sets the workers 1.3 s apart in their clips: 0, 1.3, 2.6 and so on, counting only those
      // spawned.
      animator.time = static_cast<float>(workers) * 1.3f;
    }
    cmds.entity(built->root).insert(std::move(idles), std::move(animator), std::move(built->skeleton));
    ++workers;
  }
  eng::log::info("headquarters: {} people at work", workers);

  const auto links = collect_negotiation_links(entities);
  std::size_t recruits = 0;
  for (int lane = 1; lane <= 3; ++lane) {
    const auto nodes = lane_nodes(entities, lane);
    if (!nodes) continue;
    std::vector<RoutePoint> route = recruit_route(*nodes, links);
    eng::Transform tf;
    // The route's last point is the lane's first node. lane_nodes returns at least three nodes, so
    // the route can't be empty here.
    tf.translation = route.back().position;
    const std::string_view keys[] = {kDezAssaultBody, kDezHeads[static_cast<std::size_t>(lane - 1)]};
    auto built = spawn_soldier(cmds, kit, "hq recruit " + std::to_string(lane), tf, keys, "m4:");
    if (!built) continue;
    Runner runner;
    for (std::string_view key : kRecruitAnims)
      if (auto clip = kit.clip(key)) runner.anims.emplace(std::string(key), std::move(clip));
    runner.idle = kit.clip(kSoldierIdle1);
    models::AnimPlayer animator;
    if (runner.idle) models::animator_play(animator, runner.idle, 0.0f);
    RunnerMotion& m = runner.motion;
    // Must equal the spawn position, because the first leg is interpolated from it.
    m.leg_start = tf.translation;
    // Staggers the lanes: 3.5, 5 and 6.5 s after spawning.
    m.start = now + 2 + 1.5f * static_cast<float>(lane);
    m.yaw = heading(tf.translation, route.front().position);
    // Moved last, since the heading above still reads the route's first point.
    m.route = std::move(route);
    cmds.entity(built->root).insert(std::move(runner), std::move(animator), std::move(built->skeleton));
    ++recruits;
  }
  eng::log::info("headquarters: {} recruits on the obstacle course", recruits);
}

namespace {

// The workers' idle choices and the recruits' steps: cosmetic streams of
// the match's source.
constexpr std::uint64_t kIdleSalt = 0x776f726b657273ull;
constexpr std::uint64_t kRecruitSalt = 0x72656372756974ull;

}  // namespace

void cycle_worker_idles(eng::World& world) {
  const dev::TimingProbe probe("hq idle");
  const float now = world.resource<eng::Time>().elapsed_secs();
  for (auto [e, idles, player] : world.query<eng::Mut<Idles>, eng::Mut<models::AnimPlayer>>()) {
    // next starts at 0, so a worker gets its first choice on the first call.
    if (idles.clips.empty() || idles.next > now) continue;
    auto& rng = world.local<::state::CosmeticRandom>().at(world.try_resource<::state::MatchRandom>(), kIdleSalt);
    // All three numbers are drawn even though a choice uses only some, so each choice consumes the
    // same amount of the stream.
    const float a = rng.uniform_float(), b = rng.uniform_float(), c = rng.uniform_float();
    const IdleChoice choice = worker_idle_choice(idles.clips.size(), a, b, c);
    // Two plays of a 4 s clip wait 8 s. The floor of 0.5 s keeps a very short clip from causing a
    // new choice every frame.
    idles.next = now + static_cast<float>(choice.repeats) * std::max(clip_seconds(idles.clips[choice.clip]), 0.5f);
    models::animator_play(player, idles.clips[choice.clip], 0.3f);
  }
}

void run_recruit_lanes(eng::World& world) {
  perf::ScopedSpan span("hq run_lanes");
  const auto& time = world.resource<eng::Time>();
  const float now = time.elapsed_secs(), dt = time.delta_secs();
  const GroundProbe ground = ground_below(world, 1.524f, 4.064f);
  auto& rng = world.local<::state::CosmeticRandom>().at(world.try_resource<::state::MatchRandom>(), kRecruitSalt);

  for (auto [e, runner, tf, player] : world.query<eng::Mut<Runner>, eng::Mut<eng::Transform>, eng::Mut<models::AnimPlayer>>()) {
    const ClipLookup lookup = [&runner](std::string_view key) -> std::optional<ClipFacts> {
      const auto it = runner.anims.find(std::string(key));
      if (it == runner.anims.end() || !it->second) return std::nullopt;
      return clip_facts(*it->second);
    };
    // The translation still holds last frame's height, which the ground easing starts from. A
    // number is drawn for each recruit every frame, though it only matters when a lap ends.
    const RunnerStep step =
        recruit_step(runner.motion, now, dt, tf.translation.y, runner.idle != nullptr, lookup, ground, rng.uniform_float());
    if (step.position) {
      tf.translation = *step.position;
      tf.rotation = glm::angleAxis(step.yaw, glm::vec3(0, 1, 0));
    }
    if (!step.anim) continue;
    // recruit_step names only clips the lookup had facts for, so the map access finds an existing
    // entry.
    models::Clip clip = step.anim->key.empty() ? runner.idle : runner.anims[std::string(step.anim->key)];
    if (!clip) continue;
    // A gait is requested again every frame; without this test its clip would restart each time.
    // The rate below is still refreshed.
    if (!(step.anim->unless_current && player.clip == clip)) models::animator_play(player, clip, step.anim->fade);
    player.speed = step.anim->rate;
  }
}

}  // namespace hq::ambient
