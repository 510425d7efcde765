/*
 * Reads the training base out of the map and runs its pop-up targets. base_from_entities fills a
 * Base with trigger boxes, moved doors and targets, and the step functions then share that Base.
 * register_hits rebuilds `hits`, which range_step reads, so it has to run first in a frame. Hits,
 * pops and timeouts just switch a target's `up`; targets_animate_step moves `raise` after it, and
 * target_pose turns `raise` into a pose for the hit test. Triggers and the player's position are
 * in game inches, target bounds and poses in engine metres.
 */
#include "game/hq/base/base.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <unordered_map>

#include "engine/core/log.hpp"
#include "game/models/units.hpp"
#include "game/world/brush_models.hpp"

namespace hq::base {
namespace {


// A missing key and an empty value look the same to the caller; code that must tell them apart
// calls ent_get itself.
std::string text_or_empty(const drelk::MapEntity& e, std::string_view key) { return drelk::ent_get(e, key).value_or(""); }

glm::vec3 vec(const drelk::EntVec3& v) { return {v[0], v[1], v[2]}; }

glm::quat angles_quat(glm::vec3 a) { return models::angles_to_quat(a.x, a.y, a.z); }

// A game-inch box in engine metres; the axis flip swaps the y bounds.
Box box_to_engine(const Box& b) {
  // Game y becomes engine -z, so the converted corners are no longer minimum and maximum: y from
  // 10 to 20 turns into z from -0.254 to -0.508. Sorting each component restores the order.
  const glm::vec3 p = models::game_pos_to_engine(b.min.x, b.min.y, b.min.z);
  const glm::vec3 q = models::game_pos_to_engine(b.max.x, b.max.y, b.max.z);
  return {glm::min(p, q), glm::max(p, q)};
}

// `by` is in the box's own unit: inches for triggers, metres for target bounds.
Box grown(const Box& b, float by) { return {b.min - glm::vec3(by), b.max + glm::vec3(by)}; }
bool inside(const Box& b, glm::vec3 p) {
  return p.x >= b.min.x && p.x <= b.max.x && p.y >= b.min.y && p.y <= b.max.y && p.z >= b.min.z && p.z <= b.max.z;
}

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Runs of blanks separate words and never yield empty ones, so " a  b " gives two.
std::vector<std::string> words(std::string_view text) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && blank(text[i])) ++i;
    std::size_t j = i;
    while (j < text.size() && !blank(text[j])) ++j;
    if (j > i) out.emplace_back(text.substr(i, j - i));
    i = j;
  }
  return out;
}

// Clears the flag alone; the target swings down over the following frames, and `raise` tells how
// far it has got.
void lower(Base& base, std::size_t i) { base.targets[i].up = false; }

}  // namespace

const char* target_kind_name(TargetKind kind) {
  switch (kind) {
    case TargetKind::Deck: return "Deck";
    case TargetKind::Position: return "Position";
    case TargetKind::Rifle: return "Rifle";
    case TargetKind::Bullseye: return "Bullseye";
  }
  return "Deck";
}

std::string target_sound(std::string_view which) { return std::string(kLevelShortName) + std::string(which); }

// Undoes the map-to-engine conversion: engine (0, 1, -2) lies along game (0, 2, 1) before the
// scale is divided out.
glm::vec3 engine_to_game(glm::vec3 p) { return glm::vec3(p.x, -p.z, p.y) / models::kInchesToMetres; }

// `brush_boxes` is indexed by brush model number and holds boxes in game inches relative to the
// entity's origin. Entities without a brush model are passed over.
Base base_from_entities(std::span<const drelk::MapEntity> entities, std::span<const Box> brush_boxes, bool targets_up) {
  Base out;
  // The targetname index: the first entity of a name wins.
  std::unordered_map<std::string, std::size_t> by_name;
  for (std::size_t i = 0; i < entities.size(); ++i)
    if (auto name = drelk::ent_get(entities[i], "targetname")) by_name.try_emplace(*name, i);
  auto linked = [&](const drelk::MapEntity& e) -> const drelk::MapEntity* {
    const auto target = drelk::ent_get(e, "target");
    if (!target) return nullptr;
    auto it = by_name.find(*target);
    return it == by_name.end() ? nullptr : &entities[it->second];
  };
  auto model_number = [](const drelk::MapEntity& e) -> std::optional<std::uint64_t> {
    const auto model = drelk::ent_get(e, "model");
    return model ? world::brush_model_number(*model) : std::nullopt;
  };

  for (const auto& e : entities) {
    const auto number = model_number(e);
    if (!number) continue;
    const Box model_box = *number < brush_boxes.size() ? brush_boxes[*number] : Box{};
    const glm::vec3 origin = drelk::ent_origin(e) ? vec(*drelk::ent_origin(e)) : glm::vec3(0);
    const Box box{model_box.min + origin, model_box.max + origin};
    const std::string cls = drelk::ent_classname(e);
    const std::string targetname = text_or_empty(e, "targetname");

    if (cls == "trigger_multiple" && drelk::ent_get(e, "targetname")) {
      std::string name = targetname;
      // Triggers named "flag_set" are filed under their flag, so that several of them do not
      // overwrite one another in the map.
      if (name == "flag_set")
        if (auto flag = drelk::ent_get(e, "script_flag")) name = *flag;
      out.triggers[name] = box;
      if (auto link = drelk::ent_get(e, "script_linkTo")) out.link_lists[name] = words(*link);
      const std::string target = text_or_empty(e, "target");
      if (target.size() > 8 && target.starts_with("position_")) out.position_triggers.push_back({box, target});
    }
    if (cls == "script_brushmodel") {
      const glm::vec3 angles = vec(drelk::ent_angles(e));
      if (targetname == "ship_hanger_door") {
        out.overrides[*number].rest = std::pair{models::game_pos_to_engine(origin.x + 150, origin.y, origin.z), angles_quat(angles)};
      } else if (targetname == "ship_hanger_clip") {
        // An override without a rest pose, unlike the doors, which get a new one.
        out.overrides[*number].rest.reset();
      } else if (targetname == "rifle_range_door") {
        out.overrides[*number].rest =
            std::pair{models::game_pos_to_engine(origin.x, origin.y, origin.z), angles_quat(angles + glm::vec3(0, 88, 0))};
      }
    }

    TrainingTarget t;
    t.model = *number;
    t.bounds = box_to_engine(model_box);
    t.origin = models::game_pos_to_engine(origin.x, origin.y, origin.z);
    // Bullseyes stand for good. With a fall angle of 0 and `raise` at 1, target_pose leaves them
    // at their origin, and register_hits can count them at once.
    if (targetname == "aim_down_target" || targetname == "aim_up_target") {
      t.kind = TargetKind::Bullseye;
      t.fall_angle = 0;
      t.pivot = t.origin;
      t.raise = 1;
      t.up = true;
      out.targets.push_back(std::move(t));
      continue;
    }
    const std::string note = text_or_empty(e, "script_noteworthy");
    if (note == "deck_target") t.kind = TargetKind::Deck;
    else if (note == "cargoship_target") t.kind = TargetKind::Position;
    else if (note == "rifle_target_dummy") t.kind = TargetKind::Rifle;
    else continue;
    const drelk::MapEntity* link = linked(e);
    // The linked entity supplies the hinge and the direction of fall, so a target without one is
    // not added.
    if (!link) continue;
    // The linked entity's own target, when it is a brush model, is taken away.
    if (const drelk::MapEntity* further = linked(*link))
      if (auto n = model_number(*further)) out.overrides[*n].rest.reset();
    t.fall_angle = text_or_empty(*link, "script_noteworthy") == "reverse" ? 90.0f : -90.0f;
    // A link without an origin makes the target turn about its own origin.
    t.pivot = drelk::ent_origin(*link) ? models::game_pos_to_engine(*drelk::ent_origin(*link)) : t.origin;
    t.pivot_angles = vec(drelk::ent_angles(*link));
    t.rest_rotation = angles_quat(vec(drelk::ent_angles(e)));
    t.name = targetname;
    t.link_name = drelk::ent_get(e, "script_linkName");
    t.up = targets_up;
    out.targets.push_back(std::move(t));
  }
  eng::log::info("headquarters: {} pop-up targets, {} doors and clips moved", out.targets.size(), out.overrides.size());
  return out;
}

// False when the player's position is unknown or no trigger has that name. The box is widened by 4
// inches on each side.
bool in_trigger(const Base& base, std::string_view name) {
  if (!base.player_pos) return false;
  auto it = base.triggers.find(std::string(name));
  return it != base.triggers.end() && inside(grown(it->second, 4), *base.player_pos);
}

bool in_live_fire_zone(glm::vec3 p) {
  static constexpr Box kZones[] = {{{2990, -1175, -50}, {3720, 340, 400}}, {{-480, -770, -50}, {720, 640, 700}}};
  return std::any_of(std::begin(kZones), std::end(kZones), [&](const Box& z) { return inside(z, p); });
}

Pose target_pose(const TrainingTarget& t) {
  const float r = std::clamp(t.raise, 0.0f, 1.0f);
  // Smoothstep eases both ends of the swing: r = 0.25 gives s = 0.15625, which leaves about 76 of
  // the 90 degrees still to rise.
  const float s = r * r * (3 - 2 * r);
  const glm::quat q0 = angles_quat(t.pivot_angles);
  const glm::quat q1 = angles_quat({t.pivot_angles.x + (1 - s) * t.fall_angle, t.pivot_angles.y, t.pivot_angles.z});
  // The turn from the hinge's upright pose to its current one. Fully raised, q1 equals q0 and the
  // target sits exactly at its rest pose.
  const glm::quat delta = q1 * glm::inverse(q0);
  return {t.pivot + delta * (t.origin - t.pivot), delta * t.rest_rotation};
}

bool segment_hits_target(const TrainingTarget& target, glm::vec3 from, glm::vec3 to) {
  // Moving the segment into the target's own space lets a tilted target be tested against an
  // upright box.
  const Pose pose = target_pose(target);
  const glm::quat inv = glm::inverse(pose.rotation);
  const glm::vec3 a = inv * (from - pose.translation), b = inv * (to - pose.translation);
  // Bounds are widened by 0.0762 m, three inches, which makes narrow misses count.
  const Box box = grown(target.bounds, 0.0762f);
  const glm::vec3 d = b - a;
  float t0 = 0, t1 = 1;
  for (int k = 0; k < 3; ++k) {
    // Along this axis the segment hardly moves, and dividing by d would blow up. It misses if it
    // starts outside the slab; otherwise the axis sets no limit.
    if (std::fabs(d[k]) < 1e-6f) {
      if (a[k] < box.min[k] || a[k] > box.max[k]) return false;
      continue;
    }
    float near_t = (box.min[k] - a[k]) / d[k], far_t = (box.max[k] - a[k]) / d[k];
    if (near_t > far_t) std::swap(near_t, far_t);
    // t0 and t1 bound the part of the segment inside the slabs tested so far. Entering x at 0.2
    // and leaving y at 0.1 leaves nothing, so it is a miss.
    t0 = std::max(t0, near_t);
    t1 = std::min(t1, far_t);
    if (t0 > t1) return false;
  }
  return true;
}

void raise_target(Base& base, std::size_t i) {
  TrainingTarget& t = base.targets[i];
  // A target already up keeps its raised_at, so a repeated call cannot extend its time.
  if (t.up) return;
  t.up = true;
  t.raised_at = base.now;
  base.sounds.push_back({target_sound("_target_up_metal"), t.origin});
}

// Collects hits first and applies them afterwards, so a target struck by several paths is listed
// once, and one path can strike several targets.
void register_hits(Base& base, std::span<const std::pair<glm::vec3, glm::vec3>> local_paths) {
  base.hits.clear();
  for (const auto& [from, to] : local_paths)
    for (std::size_t i = 0; i < base.targets.size(); ++i) {
      const TrainingTarget& t = base.targets[i];
      // Targets still rising or already falling cannot be hit; `up` alone would let through one
      // that has barely left the ground.
      if (!t.up || !(t.raise > 0.9f)) continue;
      if (std::find(base.hits.begin(), base.hits.end(), i) != base.hits.end()) continue;
      if (segment_hits_target(t, from, to)) base.hits.push_back(i);
    }
  for (std::size_t i : base.hits) {
    TrainingTarget& t = base.targets[i];
    eng::log::debug("headquarters: hit target *{} ({} {})", t.model, target_kind_name(t.kind), t.name);
    if (t.kind != TargetKind::Bullseye) t.up = false;
    // Friendly targets fall like the others but without the buzzer.
    if (t.name != "friendly") base.sounds.push_back({target_sound("_buzzer"), t.origin});
    base.sounds.push_back({target_sound("_target_up"), t.origin});
  }
}

void range_step(Base& base) {
  bool at_stall = false;
  if (base.player_pos)
    if (auto it = base.triggers.find("rifleTraining_stall"); it != base.triggers.end())
      at_stall = inside(grown(it->second, 140), *base.player_pos);
  auto is_rifle = [&](std::size_t i) { return base.targets[i].kind == TargetKind::Rifle; };
  if (!at_stall) {
    // Runs once on leaving the stall, since range_active is cleared here.
    if (base.range_active) {
      for (std::size_t i = 0; i < base.targets.size(); ++i)
        if (is_rifle(i)) lower(base, i);
      base.range_active = false;
    }
    return;
  }
  if (!base.range_active) {
    // Stepping up to the stall starts a new session: counts at zero, no previous rifle target,
    // first pop after one second.
    base.current_rifle.reset();
    base.range_hits = base.range_shots = 0;
    base.next_pop_at = base.now + 1;
    base.range_active = true;
  }
  if (base.fired) ++base.range_shots;
  bool range_hit = false, rifle_hit = false;
  // The flags reduce this frame's hits to at most one counted hit, however many targets fell.
  // Bullseyes count, but just a rifle target schedules the next pop.
  for (std::size_t i : base.hits) {
    const TargetKind k = base.targets[i].kind;
    range_hit = range_hit || k == TargetKind::Rifle || k == TargetKind::Bullseye;
    rifle_hit = rifle_hit || k == TargetKind::Rifle;
  }
  if (range_hit) ++base.range_hits;
  if (rifle_hit) base.next_pop_at = base.now + 0.4f + 0.6f * base.uniform();
  // A rifle target left standing for more than 4 seconds drops. One hit this frame is already
  // down, so its new pop time is not replaced here.
  for (std::size_t i = 0; i < base.targets.size(); ++i)
    if (is_rifle(i) && base.targets[i].up && base.now - base.targets[i].raised_at > 4) {
      lower(base, i);
      base.next_pop_at = base.now + 0.5f;
    }
  std::vector<std::size_t> rifles;
  // Holds back the next pop until the last rifle target is nearly flat. From full height at 1.6 a
  // second that takes about 0.6 s, longer than the 0.5 s set on a timeout.
  bool busy = false;
  for (std::size_t i = 0; i < base.targets.size(); ++i)
    if (is_rifle(i)) {
      rifles.push_back(i);
      busy = busy || base.targets[i].up || base.targets[i].raise > 0.05f;
    }
  if (busy || rifles.empty() || base.now < base.next_pop_at) return;
  // Leaves out the target shown last, unless it is the sole one. As `rifles` is not empty here,
  // the pool has at least one entry.
  std::vector<std::size_t> pool;
  for (std::size_t i : rifles)
    if (rifles.size() == 1 || base.current_rifle != i) pool.push_back(i);
  const std::size_t pick = pool[static_cast<std::size_t>(base.rng.uniform_index(0, pool.size()))];
  base.current_rifle = pick;
  raise_target(base, pick);
}

void position_pops_step(Base& base, bool armed) {
  // Pops belong to free roaming: they need an armed player at a known position and no house run
  // under way.
  if (!armed || !base.player_pos || !std::holds_alternative<IdleRun>(base.house_run)) return;
  for (const PositionTrigger& trigger : base.position_triggers) {
    if (!inside(grown(trigger.box, 4), *base.player_pos)) continue;
    // One member of the group that is up or still falling blocks the whole group.
    bool blocked = false;
    for (const auto& t : base.targets)
      if (t.kind == TargetKind::Position && t.name == trigger.target && (t.up || t.raise > 0.05f)) blocked = true;
    if (blocked) continue;
    // The wait of 5 seconds counts from the group's last pop and is kept by target name, so
    // triggers that share a target share the wait.
    if (auto it = base.position_cooldown.find(trigger.target);
        it != base.position_cooldown.end() && base.now - it->second < 5)
      continue;
    base.position_cooldown[trigger.target] = base.now;
    for (std::size_t i = 0; i < base.targets.size(); ++i)
      if (base.targets[i].kind == TargetKind::Position && base.targets[i].name == trigger.target)
        raise_target(base, i);
  }
  // Reached just when the checks at the top pass, so this 20-second limit does not act during a
  // house run.
  for (auto& t : base.targets)
    if (t.kind == TargetKind::Position && t.up && base.now - t.raised_at > 20) t.up = false;
}

// `raise` stays within 0 and 1. Rising takes a quarter of a second; a rifle target falls more
// slowly, in 0.625 s.
void targets_animate_step(Base& base, float dt) {
  for (auto& t : base.targets) {
    if (t.up) {
      t.raise = std::min(t.raise + 4 * dt, 1.0f);
    } else {
      const float rate = t.kind == TargetKind::Rifle ? 1.6f : 4.0f;
      t.raise = std::max(t.raise - rate * dt, 0.0f);
    }
  }
}

}  // namespace hq::base
