/*
 * Moves unfrozen pawns through the movement model each update, then stops frozen ones that still
 * move. One context is built per frame and shared, a job is gathered per pawn, and the jobs'
 * sub-steps run on worker threads when there are pools and more than one job. A job writes only
 * its own pawn and its own result slots, so the outcome does not depend on how the work is split.
 * Landings and ground memos are merged afterwards in entity order, which the next frame's memo
 * lookup relies on.
 */
#include "game/movement/movement.hpp"

#include <algorithm>
#include <string>

#include "engine/core/task.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "game/collision/collision.hpp"
#include "game/dev/program_env.hpp"
#include "game/movement/dead.hpp"
#include "game/movement/mantle.hpp"
#include "game/movement/net_posed.hpp"
#include "game/movement/order_set.hpp"
#include "game/movement/tunables.hpp"
#include "game/movement/local_player.hpp"
#include "game/state/game_state.hpp"
#include "game/state/phase.hpp"
#include "game/tune/store.hpp"
#include "game/content/content.hpp"

namespace movement {

// A mantle table the world lacks comes through as null, which the step code tests for; missing
// tuning keeps the context's own default.
MoveContext move_context(const eng::World& world) {
  MoveContext ctx;
  if (const auto* spatial = world.try_resource<eng::physics::SpatialQuery>()) ctx.world = &spatial->world();
  for (auto [e, s] : world.query<const collision::MantleSurface>()) ctx.mantle_surfaces.push_back(e);
  for (auto [e, l] : world.query<const collision::Ladder>()) ctx.ladders.push_back(e);
  // Has to follow both fills, since the ladder and mantle surface lookups are binary searches.
  ctx.sort_lists();
  ctx.mantle_table = world.try_resource<MantleAnims>();
  if (const auto* t = world.try_resource<MoveTuning>()) ctx.tuning = *t;
  ctx.brush_planes = world.try_resource<collision::BrushPlanes>();
  ctx.crest_stop = tune::get(tunable::kMoveCrestStop);
  return ctx;
}

namespace {

// Asked once per process: the static keeps the first answer, so a later change to the setting has
// no effect.
bool sequential_movers() {
  static const bool old = [] {
    for (const std::string& e : dev::perf_old_paths())
      if (e == "move" || e == "all") return true;
    return false;
  }();
  return old;
}

// Holds pointers into the pawn's components, good only while no entity is spawned, removed or
// restructured. The messages are sent after the last job has run.
struct Job {
  eng::Entity entity;
  eng::Transform* transform;
  Mover* mover;
  const MoveInput* input;
  const ViewAngles* angles;
  bool local;
};

}  // namespace

void move_pawns(eng::World& world) {
  const float frame = world.resource<eng::Time>().delta_secs();
  // A frame over 0.1 s is cut, not caught up later: 250 ms moves the pawn by 0.1 s, in 13 steps of
  // about 7.7 ms.
  const SubSteps steps = split_frame(std::min(frame, 0.1f));
  const float dt = std::min(frame, 0.1f);
  const MoveContext ctx = move_context(world);
  const bool hint = ctx.mantle_table && !ctx.mantle_table->rows.empty();

  std::vector<Job> jobs;
  for (auto [e, tf, mover, input, angles, local] :
       world.query<eng::Mut<eng::Transform>, eng::Mut<Mover>, const MoveInput, const ViewAngles,
                   const movement::LocalPlayer*>(eng::Without<Frozen, NetDriven>{}))
    jobs.push_back({e, &tf, &mover, &input, &angles, local != nullptr});

  // Each mover is written by one worker; landings are gathered per mover
  // and merged in entity order afterwards.
  std::vector<std::vector<float>> landings(jobs.size());
  // Each mover takes up its memo of the frame before.
  auto& kept = world.resource_mut<GroundMemos>();
  std::vector<GroundMemo> memos(jobs.size());
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    auto it = std::lower_bound(kept.by_mover.begin(), kept.by_mover.end(), jobs[i].entity,
                               [](const auto& k, eng::Entity e) { return k.first < e; });
    if (it != kept.by_mover.end() && it->first == jobs[i].entity) memos[i] = it->second;
  }
  auto run = [&](std::size_t i) {
    Job& j = jobs[i];
    const float yaw = j.angles->yaw;
    j.transform->rotation = glm::angleAxis(yaw, glm::vec3(0.0f, 1.0f, 0.0f));
    glm::vec3 pos = j.transform->translation;
    // A step that starts where the last one ended, over a collision world
    // that has not changed since, reuses its ground trace.
    GroundMemo& memo = memos[i];
    // split_frame gives one step of length 0 for an empty frame. Skipping it leaves velocity and
    // clock alone, while rotation and the mantle hint are still refreshed.
    if (dt > 0.0f)
      for (int s = 0; s < steps.count; ++s) {
        StepResult r = pawn_move_step(ctx, pos, *j.mover, *j.input, yaw, j.angles->pitch, steps.dt, &memo);
        if (r.landed) landings[i].push_back(r.fall);
      }
    // Runs once with the whole frame's time, after the steps, so the wall check starts from where
    // the pawn ended up.
    lean_step(ctx, pos, *j.mover, j.input->lean, yaw, dt);
    // The ledge search runs for the local player alone, and only when there are animation rows; a
    // kind of 2 means no ledge was found.
    if (j.local && !j.mover->mantling() && hint)
      j.mover->can_mantle = mantle_find_ledge(ctx, pos, j.mover->stance, yaw).kind != 2;
    else j.mover->can_mantle = false;
    j.transform->translation = pos;
  };
  auto* pools = world.try_resource_mut<eng::TaskPools>();
  if (pools && !sequential_movers() && jobs.size() > 1) pools->compute().parallel_for(jobs.size(), run);
  else
    for (std::size_t i = 0; i < jobs.size(); ++i) run(i);

  std::vector<std::size_t> order(jobs.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return jobs[a].entity < jobs[b].entity; });
  for (std::size_t i : order)
    for (float fall : landings[i]) world.send(Landed{jobs[i].entity, fall});
  // Movers gone or out of the movement systems leave their memos behind.
  kept.by_mover.clear();
  // Filled in sorted order because the lower_bound at the start of the next run searches this list
  // by entity.
  for (std::size_t i : order) kept.by_mover.emplace_back(jobs[i].entity, memos[i]);
}

void halt_frozen(eng::World& world) {
  std::vector<eng::Entity> moving;
  // Vertical speed is neither tested nor cleared: (3, -1, 2) becomes (0, -1, 0), and a pawn that
  // is only falling is not listed.
  for (auto [e, mover] : world.query<const Mover>(eng::With<Frozen>{}, eng::Without<movement::Dead, NetPosed>{}))
    if (mover.sprinting || mover.velocity.x != 0.0f || mover.velocity.z != 0.0f) moving.push_back(e);
  // Only movers that still move are written.
  for (eng::Entity e : moving) {
    Mover* m = world.get_mut<Mover>(e);
    m->sprinting = false;
    // For a sprinter this stamp turns the drain into recovery, which sprint_left_ms counts from
    // the end time.
    m->sprint_end = m->clock;
    m->velocity.x = 0.0f;
    m->velocity.z = 0.0f;
  }
}

void MovementPlugin::build(eng::App& app) {
  app.init_resource<MoveTuning>();
  app.init_resource<GroundMemos>();
  app.add_message<Landed>();
  app.add_systems(eng::Update, load_mantle_anims)
      .run_if(eng::in_state(GameState::InGame))
      .in_set(state::Step::Script)
      .reads<eng::State<state::GameState>>()
      .writes<content::Content, movement::MantleAnims>()
      .reads<collision::MantleSurface>();
  // The chain puts halt_frozen after move_pawns. Its extra set lets other systems order themselves
  // against the halt alone.
  app.add_systems(eng::Update, {move_pawns, halt_frozen})
      .chain()
      .in_set(MovementSet::Move)
      .run_if(eng::in_state(GameState::InGame))
      .in_set(state::Step::Move)
      .reads<collision::BrushPlanes, collision::Ladder, collision::MantleSurface, eng::State<state::GameState>,
             eng::Time, eng::physics::SpatialQuery, movement::MantleAnims, movement::MoveInput, movement::MoveTuning,
             movement::ViewAngles, movement::LocalPlayer>()
      .writes<eng::TaskPools, eng::Transform, movement::GroundMemos, movement::Mover>()
      .sends<movement::Landed>()
      .in_set(halt_frozen, movement::MovementOrder::HaltFrozen);
}

}  // namespace movement
