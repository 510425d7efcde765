/*
 * Starts and plays mantles in which the animation's root path, not physics, moves the body.
 * mantle_try_start looks for a ledge, checks whether the mover can go over it, picks a row by
 * height and sets the position back so that the path ends on the target. From then on mantle_step
 * advances the stored time, adds the root movement and sets m.mantle to 2 at the end. Both need
 * the table that load_mantle_anims builds, and the row index kept in the Mover refers to that
 * table.
 */
#include "game/movement/mantle.hpp"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include "engine/core/log.hpp"

#include "drelk/xanim/anim.hpp"
#include "drelk/xanim/sample.hpp"
#include "game/collision/collision.hpp"
#include "game/content/content.hpp"
#include "game/models/anim_clip.hpp"
#include "game/movement/sweep.hpp"

namespace movement {
namespace ph = eng::physics;

// mantle_try_start takes the row nearest in height, and on a tie the earlier, taller one: a 47
// inch ledge uses 45, a 48 inch ledge uses 51.
const MantleRowName kMantleRows[7] = {
    {"mp_mantle_up_57", "mp_mantle_over_high", 57}, {"mp_mantle_up_51", "mp_mantle_over_high", 51},
    {"mp_mantle_up_45", "mp_mantle_over_mid", 45},  {"mp_mantle_up_39", "mp_mantle_over_mid", 39},
    {"mp_mantle_up_33", "mp_mantle_over_mid", 33},  {"mp_mantle_up_27", "player_mantle_over_low", 27},
    {"mp_mantle_up_21", "player_mantle_over_low", 21},
};

namespace {

const ph::Shape& probe_box() {
  static const ph::Shape s = ph::Shape::box(glm::vec3(0.1f, 35.0f, 0.1f) * kInch);
  return s;
}
const ph::Shape& cube30() {
  static const ph::Shape s = ph::Shape::box(glm::vec3(15.0f) * kInch);
  return s;
}
const ph::Shape& crouch_box() {
  static const ph::Shape s = ph::Shape::box(glm::vec3(15.0f, 25.0f, 15.0f) * kInch);
  return s;
}
const ph::Shape& stand_box() {
  static const ph::Shape s = ph::Shape::box(glm::vec3(15.0f, 35.0f, 15.0f) * kInch);
  return s;
}

glm::vec3 root_at(const drelk::DecodedAnim* anim, float x) {
  if (!anim) return glm::vec3(0.0f);
  auto v = drelk::xanim_delta_trans_at(*anim, std::clamp(x, 0.0f, 1.0f));
  return {v[0], v[1], v[2]};
}

// The floor of 1 ms keeps the divisions in mantle_anim_offset_at valid for a missing or empty
// clip.
float safe_duration(const drelk::DecodedAnim* anim) {
  float d = anim ? anim_duration(*anim) : 0.0f;
  return d < 0.001f ? 0.001f : d;
}

// Turns a root offset (inches: forward, left, up) into world metres facing
// along the wall direction.
glm::vec3 offset_to_world(glm::vec3 o, glm::vec3 wall_dir) {
  // For wall_dir (0, 0, -1) the left side is (-1, 0, 0), so an offset of (10, 2, 50) becomes (-2,
  // 50, -10) inches before scaling to metres.
  glm::vec3 side(wall_dir.z, 0.0f, -wall_dir.x);
  return (wall_dir * o.x + side * o.y + glm::vec3(0.0f, o.z, 0.0f)) * kInch;
}

}  // namespace

float anim_duration(const drelk::DecodedAnim& anim) {
  return anim.framerate > 0.0f ? static_cast<float>(anim.numframes) / anim.framerate : 0.0f;
}

float mantle_duration(const MantleAnims& table, std::size_t row, bool over) {
  if (row >= table.rows.size()) return 0.0f;
  const MantleRow& r = table.rows[row];
  float d = r.climb ? anim_duration(*r.climb) : 0.0f;
  if (over && r.over) d += anim_duration(*r.over);
  return d;
}

// The over clip starts from the climb's final offset, so the two paths join without a jump. With a
// climb of 0.5 s and an over of 0.4 s, t = 0.7 gives the whole climb plus half of the over clip.
// Times past the end hold the last offset.
glm::vec3 mantle_anim_offset_at(const MantleAnims& table, std::size_t row, bool over, float t) {
  if (row >= table.rows.size()) return glm::vec3(0.0f);
  const MantleRow& r = table.rows[row];
  float d1 = safe_duration(r.climb.get());
  if (over && t > d1) {
    float d2 = safe_duration(r.over.get());
    return root_at(r.climb.get(), 1.0f) + root_at(r.over.get(), (t - d1) / d2);
  }
  return root_at(r.climb.get(), t / d1);
}

LedgeProbe mantle_find_ledge(const MoveContext& ctx, glm::vec3 position, std::uint8_t stance, float yaw) {
  LedgeProbe none;
  if (stance != 0) return none;
  glm::vec3 fwd = yaw_forward(yaw);
  // The cast begins 14.9 inches behind the mover, so a wall the body already touches is still met
  // at a distance above 0. It reaches 34.9 inches ahead, and the thin box covers 0 to 70 inches
  // above the feet.
  glm::vec3 start = position - fwd * (14.9f * kInch) + glm::vec3(0.0f, 35.0f * kInch, 0.0f);
  static const ph::QueryFilter wall_filter = ph::QueryFilter::layers(collision::kMaskMantle);
  auto hit = ctx_cast(ctx, probe_box(), start, fwd, 49.8f * kInch, ph::CastMode::StopAtStart, wall_filter);
  if (!hit || !(hit->distance > 0.0f)) return none;
  glm::vec3 wall = normalize_or_zero(glm::vec3(hit->normal_hit.x, 0.0f, hit->normal_hit.z));
  // The normal is turned to point into the wall. The next test then allows at most 60 degrees
  // between view and wall, and also rejects a zero vector from a purely vertical normal.
  if (glm::dot(wall, fwd) < 0.0f) wall = -wall;
  if (!(glm::dot(fwd, wall) >= 0.5f)) return none;
  std::uint8_t kind = ctx.is_mantle_surface(hit->entity) ? 1 : 0;

  const float half = 15.0f * kInch;
  // Heights are tried from the top down and the first that passes every test wins; a failed test
  // moves on to the next lower one. At 40 the cube fills the space from 40 to 70 inches above the
  // feet.
  for (float height : {60.0f * kInch, 40.0f * kInch, 20.0f * kInch}) {
    glm::vec3 c = position + glm::vec3(0.0f, height + half, 0.0f);
    if (ctx_overlap(ctx, cube30(), c, ctx.filter)) continue;
    if (ctx_cast(ctx, cube30(), c, wall, 16.0f * kInch, ph::CastMode::StopAtStart, ctx.filter)) continue;
    glm::vec3 ahead = c + wall * (16.0f * kInch);
    // The cube may sink only until its underside is kStepHeight above the feet, so lower ledges
    // are not found here.
    float drop = height - kStepHeight;
    auto down = ctx_cast(ctx, cube30(), ahead, glm::vec3(0.0f, -1.0f, 0.0f), drop, ph::CastMode::StopAtStart,
                         ctx.filter);
    if (!down || !(down->distance > 0.0f) || !(std::abs(down->normal_hit.y) >= kWalkable)) continue;
    // The cube's underside where it came to rest: started at 40 inches and dropped 5, it gives a
    // ledge 35 inches above the feet.
    float top = ahead.y - half - down->distance;
    glm::vec3 box = glm::vec3(ahead.x, top + 25.0f * kInch, ahead.z);
    if (ctx_overlap(ctx, crouch_box(), box, ctx.filter)) continue;
    glm::vec3 ledge = position + wall * (16.0f * kInch);
    ledge.y = top;
    return {wall, ledge, kind};
  }
  return none;
}

// Only kind 1 can be climbed over. That takes room for a crouched box 31 inches further on, a
// clear way there, and no ground within kStepHeight below that spot; otherwise the mantle ends on
// the ledge.
MantleEnd mantle_check_clearance(const MoveContext& ctx, glm::vec3 wall_dir, glm::vec3 ledge, std::uint8_t kind) {
  if (kind != 1) return {ledge, false};
  // The box rests on the ledge top: touching it where it starts does not
  // stop a cast along it.
  glm::vec3 a = ledge + glm::vec3(0.0f, 25.0f * kInch, 0.0f);
  glm::vec3 b = a + wall_dir * (31.0f * kInch);
  if (ctx_overlap(ctx, crouch_box(), b, ctx.filter) ||
      ctx_cast(ctx, crouch_box(), a, wall_dir, 31.0f * kInch, ph::CastMode::IgnoreStartContacts, ctx.filter) ||
      ctx_cast(ctx, crouch_box(), b, glm::vec3(0.0f, -1.0f, 0.0f), kStepHeight, ph::CastMode::IgnoreStartContacts,
               ctx.filter))
    return {ledge, false};
  // The box centre is 25 inches above the ledge, so taking off 43 puts the end 18 inches below the
  // ledge top, on the far side.
  return {b - glm::vec3(0.0f, 43.0f * kInch, 0.0f), true};
}

bool mantle_try_start(const MoveContext& ctx, glm::vec3& position, Mover& m, float yaw) {
  const MantleAnims* table = ctx.mantle_table;
  if (!table || table->rows.empty()) return false;
  LedgeProbe probe = mantle_find_ledge(ctx, position, m.stance, yaw);
  if (probe.kind == 2) return false;
  MantleEnd end = mantle_check_clearance(ctx, probe.wall_dir, probe.ledge, probe.kind);

  std::size_t row = 0;
  if (table->rows.size() > 1) {
    float want = (probe.ledge.y - position.y) / kInch;
    float best = std::abs(table->rows[0].climb_height - want);
    for (std::size_t i = 1; i < table->rows.size(); ++i) {
      float d = std::abs(table->rows[i].climb_height - want);
      if (d < best) {
        best = d;
        row = i;
      }
    }
  }
  // If a standing box does not fit on the ledge, m.mantle becomes 1 instead of 0.
  bool crouched =
      ctx_overlap(ctx, stand_box(), probe.ledge + glm::vec3(0.0f, 35.0f * kInch, 0.0f), ctx.filter);
  float total = mantle_duration(*table, row, end.over);
  glm::vec3 whole = mantle_anim_offset_at(*table, row, end.over, total);
  // Working back from the target makes the path end exactly there: a whole offset of 20 forward
  // and 40 up starts the mover 20 inches before the end and 40 below it.
  position = end.end - offset_to_world(whole, probe.wall_dir);

  m.mantle_anim = row;
  m.mantle_time = 0.0f;
  m.mantle_dir = probe.wall_dir;
  m.mantle_over = end.over;
  m.mantle = crouched ? 1 : 0;
  m.velocity = glm::vec3(0.0f);
  m.on_ground = false;
  if (m.sprinting) {
    m.sprinting = false;
    m.sprint_end = m.clock;
  }
  // can_jump refuses while this is set, so a jump key still down does not add a jump to the
  // mantle.
  m.jump_held = true;
  return true;
}

void mantle_step(glm::vec3& position, Mover& m, const MantleAnims* table, float dt) {
  // Without a valid row there is no path to follow, so the mantle is ended at once.
  if (!table || m.mantle_anim >= table->rows.size()) {
    m.mantle = 2;
    return;
  }
  float total = mantle_duration(*table, m.mantle_anim, m.mantle_over);
  // The last step is cut to the time left. As each step adds the difference between two points on
  // the path, the sum is the whole offset at any frame rate.
  float t1 = std::min(m.mantle_time + dt, total);
  glm::vec3 delta = mantle_anim_offset_at(*table, m.mantle_anim, m.mantle_over, t1) -
                    mantle_anim_offset_at(*table, m.mantle_anim, m.mantle_over, m.mantle_time);
  glm::vec3 world = offset_to_world(delta, m.mantle_dir);
  position += world;
  m.velocity = world / std::max(dt, 0.0001f);
  m.on_ground = false;
  m.mantle_time = t1;
  if (t1 >= total) {
    m.mantle = 2;
    m.velocity = glm::vec3(0.0f);
  }
}

namespace {
// What the last attempt to build the table saw.
struct MantleLoadState {
  // The content's zone list it looked in, held weakly: a new list allocated
  // where a freed one was must not pass for the same content.
  std::weak_ptr<const std::vector<drelk::Zone>> zones;
  bool tried = false;
  // Neither owner ordering before the other means both share one control block. A state that was
  // never filled counts as expired and so matches nothing.
  bool same(const std::shared_ptr<const std::vector<drelk::Zone>>& z) const {
    return !zones.owner_before(z) && !z.owner_before(zones) && !zones.expired();
  }
};
}  // namespace

void load_mantle_anims(eng::World& world) {
  auto& state = world.local<MantleLoadState>();
  auto* content = world.try_resource_mut<content::Content>();
  if (!content || !content->zones) return;
  const auto* existing = world.try_resource<MantleAnims>();
  if (existing && !existing->rows.empty()) return;
  if (existing) {
    // Built empty: look again only when other zones are loaded and the map
    // has mantle spots to use them on.
    if (state.same(content->zones)) return;
    bool any_spot = false;
    for ([[maybe_unused]] auto [e, s] : world.query<const collision::MantleSurface>()) {
      any_spot = true;
      break;
    }
    if (!any_spot) return;
  } else if (state.tried && state.same(content->zones)) {
    return;  // inserted through the queue; exists from the next frame
  }
  // Noted before loading, so a failed attempt is not repeated each frame for the same zones.
  state.tried = true;
  state.zones = content->zones;

  MantleAnims table;
  bool missing = false;
  for (const MantleRowName& r : kMantleRows) {
    auto climb = models::load_anim_clip(*content, r.climb);
    auto over = models::load_anim_clip(*content, r.over);
    // One missing clip empties the whole table. The empty table is still inserted, and
    // mantle_try_start then refuses each attempt.
    if (!climb || !over) missing = true;
    table.rows.push_back({climb, over, r.height});
  }
  if (missing) {
    eng::log::warn_to("tarnwick::movement::mantle", "mantle animations not found: no mantling");
    table.rows.clear();
  }
  world.commands().insert_resource(std::move(table));
}

}  // namespace movement
