/*
 * Combat's frame work is done by two chained groups of systems. In the spawn step, health
 * regenerates, pawns whose wait is over are stood up again, new lives are marked and the hit
 * locations are posed; in the resolve step, hard landings become Damage messages and the queued
 * damage is applied. A lethal hit leaves a Dead component with a respawn time, and respawn_dead
 * picks the pawn up again from that. The groups also share LastHostileDamage, written by the hits
 * and read by the respawns to tell whether the match is still in its opening.
 */
#include "game/dev/dev.hpp"
#include "game/combat/combat.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "base/env.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/log.hpp"
#include "engine/core/plugin_needs.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "game/combat/last_stand.hpp"
#include "game/combat/live_grenade.hpp"
#include "game/combat/loadout_view.hpp"
#include "game/combat/match_rules.hpp"
#include "game/combat/pawn.hpp"
#include "game/movement/local_player.hpp"
#include "game/movement/movement.hpp"
#include "game/movement/mover.hpp"
#include "game/movement/net_posed.hpp"
#include "game/netplay/records/net_role.hpp"
#include "game/state/game_state.hpp"
#include "game/state/match_random.hpp"
#include "game/state/phase.hpp"
#include "game/world/records.hpp"

// The weapons' observer of a pawn's new life (combat::LifeStarted) resets
// its weapon state to the app's stock weapon, so the system that starts one
// declares that write and that read; the weapons folder includes this one,
// so the types are only named here.
namespace weapons {
struct StockWeapon;
struct WeaponState;
}  // namespace weapons

namespace combat {
namespace {


float now_secs(const eng::World& world) { return world.resource<eng::Time>().elapsed_secs(); }

struct RecentSpawn {
  eng::Entity pawn;
  glm::vec3 position{0.0f};
  float time = 0.0f;
  Team team = Team::Allies;
};
// Kept between runs of respawn_dead. The recent list is pruned by age, while last_points holds one
// point per pawn, overwritten at its next respawn.
struct RespawnState {
  std::vector<RecentSpawn> recent;
  std::unordered_map<eng::Entity, glm::vec3> last_points;
};

// Pawns that were dead when spawn marking last ran.
struct DeadBefore {
  std::unordered_set<eng::Entity> pawns;
};

// True when nothing on the sight mask lies between the points. Equal points count as clear, which
// also keeps the division by the length from dividing by zero, and so does a missing collision
// world. The negated comparison sends a NaN length the same way.
bool clear_line(const eng::physics::SpatialQuery* spatial, glm::vec3 from, glm::vec3 to) {
  const glm::vec3 d = to - from;
  const float len = glm::length(d);
  if (!(len > 0.0f) || spatial == nullptr) return true;
  eng::physics::Ray ray{from, d / len, len, true};
  return !spatial->cast_ray(ray, eng::physics::QueryFilter::layers(kPawnSightMask)).has_value();
}

glm::vec3 world_position(const eng::World& world, eng::Entity e) {
  const auto* tf = world.get<eng::Transform>(e);
  return tf ? tf->translation : glm::vec3(0.0f);
}

void insert_ready(eng::World& world) { world.insert_resource(CombatReady{}); }
void remove_ready(eng::World& world) {
  if (world.has_resource<CombatReady>()) world.remove_resource<CombatReady>();
}

}  // namespace


// Rises in a straight line from nothing at 128 inches to full health at 300. A fall of 214 inches
// is 86 / 172, half of full health: 50 of 100, or 15 of 30. The negated test makes a NaN height
// harmless too.
float fall_damage(float inches, float max_health) {
  if (!(inches > 128.0f)) return 0.0f;
  return std::min((inches - 128.0f) / 172.0f, 1.0f) * max_health;
}

// Health stays as it is until more than kRegenDelay has passed since the last hit. At or below the
// threshold it then climbs by twice the maximum per second, so with a maximum of 100 and a step of
// 0.05 s each call adds 10. Once above the threshold, the next call jumps straight to the maximum.
float regenerated(float hp, float last_hit, float now, float dt, float max_health) {
  if (!(hp < max_health) || !(now - last_hit > kRegenDelay)) return hp;
  if (hp <= kRegenThreshold * max_health) return std::min(hp + 2.0f * max_health * dt, max_health);
  return max_health;
}

// A name that is not listed comes back as the same view, so the result may point into the caller's
// string and must not outlive it.
std::string_view killstreak_display_name(std::string_view weapon) {
  if (weapon == "sentry_minigun_mp") return "Sentry Gun";
  if (weapon == "cobra_20mm_mp" || weapon == "cobra_ffar_mp" || weapon == "hind_ffar_mp") return "Helicopter";
  if (weapon == "artillery_mp") return "Airstrike";
  if (weapon == "care_package") return "Care Package";
  return weapon;
}

void kill_feed_add(KillFeed& feed, KillFeedEntry entry) {
  // Makes room before the push by keeping only the newest kKillFeedKept - 1 entries, so the feed
  // ends at exactly the cap even if it had grown past it.
  if (feed.entries.size() >= kKillFeedKept)
    feed.entries.erase(feed.entries.begin(), feed.entries.end() - static_cast<std::ptrdiff_t>(kKillFeedKept - 1));
  feed.entries.push_back(std::move(entry));
  // Keeps rising once the size stands still at the cap, so a reader can still tell that entries
  // were added.
  feed.added += 1;
}

// Who gets the credit for a kill: nobody for a death without an attacker, a pawn's own doing, an
// attacker that no longer exists or one that is not a pawn. The existence test comes before the
// component lookup. A killer that is itself lying dead still counts, since Dead is not looked at.
std::optional<eng::Entity> kill_killer(const eng::World& world, const Killed& kill) {
  if (!kill.attacker || *kill.attacker == kill.victim || !world.is_alive(*kill.attacker) ||
      !world.has<Pawn>(*kill.attacker))
    return std::nullopt;
  return kill.attacker;
}

// Copies the names out, so they stay valid after either entity is gone. A victim that no longer
// exists leaves its name at the default.
KillNames kill_names(const eng::World& world, const Killed& kill) {
  KillNames names;
  if (const auto killer = kill_killer(world, kill)) names.killer = world.get<Pawn>(*killer)->name;
  if (const Pawn* victim = world.is_alive(kill.victim) ? world.get<Pawn>(kill.victim) : nullptr) names.victim = victim->name;
  return names;
}

// A headshot by Mira on Bo with cobra_20mm_mp reads "Mira  [Helicopter HS]  Bo"; without a killer
// it is "Bo died", and the weapon is left out.
std::string kill_feed_line(const Killed& kill, const KillNames& names) {
  if (!names.killer) return fmt::format("{} died", names.victim);
  return fmt::format("{}  [{}{}]  {}", *names.killer, killstreak_display_name(kill.weapon),
                     kill.location == HitLocation::Head ? " HS" : "", names.victim);
}

std::string tell_kill(eng::World& world, const Killed& kill, float now) {
  std::string line = kill_feed_line(kill, kill_names(world, kill));
  // The feed is optional: without that resource the line is still built and returned.
  if (auto* feed = world.try_resource_mut<KillFeed>()) kill_feed_add(*feed, {line, now, kill});
  return line;
}

// Landings are turned into messages and sent only after the loop, so nothing is sent while they
// are being read. The amount scales with this world's full health, so a 300 inch fall is as deadly
// in hardcore. There is no attacker, so a fall is never counted as hostile.
void falling_damage(eng::World& world) {
  const float max = max_health(world);
  std::vector<Damage> out;
  for (const movement::Landed& l : world.read<movement::Landed>())
    if (l.fall > 128.0f)
      out.push_back({l.pawn, "falling", std::nullopt, fall_damage(l.fall, max), HitLocation::Legs, DamageKind::Fall});
  for (Damage& d : out) world.send(std::move(d));
}

// Takes the hits one after another, each against the health the previous one left. The messages
// are copied first because the loop itself inserts components and sends Killed. Each hit passes
// the filters, then lowers health, and only at 0 or below goes on to last stand or death.
void apply_damage(eng::World& world) {
  std::vector<Damage> messages;
  for (const Damage& d : world.read<Damage>()) messages.push_back(d);
  // On a guest of a networked match the host judges every hit: its
  // snapshots set the pawns' health and its kills kill them.
  if (messages.empty() || match_decided(world) || netplay::net_guest(world)) return;
  const float now = now_secs(world);
  const std::uint8_t mode = match_mode(world);
  const bool hardcore = match_hardcore(world);
  const bool editor = map_editor_open(world);
  // Without the perks' rule nobody goes down.
  const LastStandRule* last_stand = world.try_resource<LastStandRule>();

  for (const Damage& d : messages) {
    // A guest's copy of another game's pawn takes its health and death from
    // that game alone: what is done to it here is only seen.
    if (!world.is_alive(d.victim) || world.has<movement::NetPosed>(d.victim)) continue;
    if (editor && world.has<movement::LocalPlayer>(d.victim)) continue;
    std::optional<eng::Entity> attacker = d.attacker;
    // A shooter that has left the world is dropped but its hit still lands, now neither friendly
    // nor hostile.
    if (attacker && !world.is_alive(*attacker)) attacker.reset();
    bool friendly = false;
    if (attacker && *attacker != d.victim) {
      const Pawn* a = world.get<Pawn>(*attacker);
      const Pawn* v = world.get<Pawn>(d.victim);
      friendly = a && v && same_side(*a, *v, mode);
    }
    // Friendly fire counts in hardcore alone. Damage a pawn does to itself was not marked friendly
    // above, so it lands in every mode.
    if (friendly && !hardcore) continue;
    const Health* health = world.get<Health>(d.victim);
    // Of two lethal hits in one frame the second stops here, so a pawn's death is recorded once.
    if (!health || world.has<movement::Dead>(d.victim) || !(health->hp > 0.0f)) continue;
    std::optional<float> downed_end;
    if (const Downed* down = last_stand ? world.get<Downed>(d.victim) : nullptr) downed_end = down->bleed_out_at;
    // The stored time is the end of the bleed-out, so subtracting kDownedTime gives the moment the
    // pawn went down. If that was 20 s, hits before 20 + kDownedImmunity are ignored, which keeps
    // the rest of a burst from killing a pawn just as it drops.
    if (downed_end && now - (*downed_end - kDownedTime) < kDownedImmunity) continue;

    // The victim's own factor: the armour perk lowers what its wearer takes,
    // and a factor of 0 makes a pawn take no damage.
    float scale = 1.0f;
    if (const DamageScale* s = world.get<DamageScale>(d.victim)) scale = s->value;
    Health* h = world.get_mut<Health>(d.victim);
    h->hp -= scale * d.amount;
    // Stamped even when the factor made the damage 0, so such a hit also restarts the wait for
    // regeneration.
    h->last_hit = now;
    const bool hostile = attacker && !friendly && *attacker != d.victim;
    // This time ends the opening grace that respawn_dead grants, so self-inflicted, friendly and
    // unowned damage must not set it.
    if (hostile) world.resource_mut<LastHostileDamage>().time = now;
    if (h->hp > 0.0f) continue;

    // Only a pawn that is not yet down can be saved, so the next lethal hit on a downed one kills
    // it. The perks stay empty when the victim has no loadout, and last_stand_applies decides with
    // that.
    if (!downed_end && last_stand) {
      std::optional<std::span<const std::string>> perks;
      if (const auto view = loadout_of(world, d.victim)) perks = view->perks;
      if (last_stand_applies(*last_stand, perks, d.weapon, d.location)) {
        // Must stay above 0, or the health test at the top of the loop would shield the downed
        // pawn from every later hit.
        h->hp = 1.0f;
        world.insert(d.victim, Downed{std::nullopt, d.weapon, attacker, now + kDownedTime});
        continue;
      }
    }
    h->hp = 0.0f;
    // The kill's one record: its line, its Dead's killer and every later
    // teller read it.
    const Killed kill{d.victim, d.weapon, attacker, d.location, d.kind, d.source};
    const std::optional<eng::Entity> killer = kill_killer(world, kill);

    // A victim with Health but no Pawn ends at 0 health without a Dead, a feed line or a Killed
    // message.
    if (Pawn* victim = world.get_mut<Pawn>(d.victim)) {
      victim->deaths += 1;
      KillNames names = kill_names(world, kill);
      tell_kill(world, kill, now);
      // Inserted at once and not queued, so later messages in this same loop already find the
      // victim dead. The respawn time is fixed here from the rules in force at the kill.
      world.insert(d.victim, movement::Dead{std::move(names.killer), now + respawn_delay(hardcore), false},
                   movement::Frozen{});
      world.send(kill);
    }
    // A hardcore team kill names its killer in the feed but adds nothing to the killer's count.
    if (hostile && killer) world.get_mut<Pawn>(*killer)->kills += 1;
  }
}

// New values are gathered during the query and written afterwards, for those pawns alone whose
// health really changes. The dead are left out, so regeneration cannot revive them, as are pawns
// posed from the network.
void regenerate_health(eng::World& world) {
  const float now = now_secs(world);
  const float dt = world.resource<eng::Time>().delta_secs();
  const float max = max_health(world);
  std::vector<std::pair<eng::Entity, float>> writes;
  for (auto [e, h] : world.query<const Health>(eng::With<Pawn>{}, eng::Without<movement::Dead, movement::NetPosed>{})) {
    const float hp = regenerated(h.hp, h.last_hit, now, dt, max);
    if (hp != h.hp) writes.emplace_back(e, hp);
  }
  for (auto [e, hp] : writes) world.get_mut<Health>(e)->hp = hp;
}

// Stands up the pawns whose respawn time has come, one by one. What they have in common is
// gathered once; then each gets its own request, built from its side's point of view, and a spawn
// point chosen from it. Without a map nothing happens, and the dead keep waiting.
void respawn_dead(eng::World& world) {
  const world::MapInfo* map = world.try_resource<world::MapInfo>();
  if (!map) return;
  const float now = now_secs(world);
  auto& state = world.local<RespawnState>();
  std::erase_if(state.recent, [&](const RecentSpawn& r) { return !(now - r.time < kRecentSpawnWindow); });
  const std::optional<float> start_time = match_start_time(world);
  // Grace lasts until a hostile hit lands at or after the match start. With a start at 10 s, a hit
  // at 4 s leaves it in place and one at 12 s ends it. Without a start time there is no grace.
  const bool grace = start_time && world.resource<LastHostileDamage>().time < *start_time;

  std::vector<eng::Entity> due;
  // Collected first, because the loop below changes components that this query reads.
  for (auto [e, dead, pawn] : world.query<const movement::Dead, const Pawn>(eng::Without<movement::NetPosed>{}))
    if (dead.respawn_at <= now) due.push_back(e);
  if (due.empty()) return;

  const std::uint8_t mode = match_mode(world);
  const float max = max_health(world);
  const auto* spatial = &world.resource<eng::physics::SpatialQuery>();
  const SpawnDanger& danger = world.resource<SpawnDanger>();
  const SpawnFlags& held_flags = world.resource<SpawnFlags>();
  const bool sim = world.resource<CombatSwitches>().sim;

  struct Living {
    eng::Entity e;
    Pawn pawn;  // only id and team are read
    glm::vec3 position;
    glm::vec3 view;
  };
  std::vector<Living> living;
  // Pawns still waiting to respawn are not in this list; each is appended once it has been placed.
  // A pawn without view angles is taken to look along -z.
  for (auto [e, pawn, tf, angles] : world.query<const Pawn, const eng::Transform, const movement::ViewAngles*>(
           eng::Without<movement::Dead>{})) {
    const glm::vec3 view = angles ? movement::view_direction(angles->yaw, angles->pitch) : glm::vec3(0, 0, -1);
    living.push_back({e, Pawn{{}, 0, 0, 0, pawn.id, pawn.team}, tf.translation, view});
  }
  std::vector<glm::vec3> grenades;
  // The fourth column of the world matrix is the grenade's position.
  for (auto [e, g, tf] : world.query<const combat::LiveGrenade, const eng::GlobalTransform>())
    grenades.push_back(glm::vec3(tf.matrix[3]));

  for (eng::Entity e : due) {
    const Pawn* pawn_ptr = world.get<Pawn>(e);
    if (!pawn_ptr) continue;
    const Pawn me{pawn_ptr->name, 0, 0, 0, pawn_ptr->id, pawn_ptr->team};
    SpawnRequest r;
    r.team = me.team;
    r.start = grace;
    r.mode = mode;
    r.attacking_side = sd_attacking_side(world);
    for (const Living& l : living) {
      // Every living pawn occupies its place, whichever side it is on, so this comes before the
      // split into teammates and enemies.
      r.occupied.push_back(l.position);
      if (l.e == e) continue;
      if (same_side(l.pawn, me, mode)) r.teammates.push_back(l.position);
      else r.enemies.push_back({l.position, l.view});
    }
    for (const RecentSpawn& s : state.recent) {
      if (world.is_alive(s.pawn))
        if (const Pawn* other = world.get<Pawn>(s.pawn); other && !same_side(*other, me, mode)) {
          // How far the enemy has moved since it came in at that point.
          const float dist = glm::distance(s.position, world_position(world, s.pawn));
          r.enemy_spawns.push_back({s.position, now - s.time, dist});
        }
      if (s.pawn != e && s.team == me.team) r.team_spawns.push_back({s.position, now - s.time});
    }
    r.grenades = grenades;
    // Absent on a pawn's first respawn here, since spawn_pawn does not record a point.
    if (auto it = state.last_points.find(e); it != state.last_points.end()) r.last_point = it->second;
    for (const HeldFlag& f : held_flags.held) r.flags.push_back({f.position, f.holder == me.team ? 1.0f : -1.0f});
    // The kill streaks' airstrikes under way make their landing areas dangerous.
    r.danger = [&danger, now](glm::vec3 p) { return airstrike_threat_at(danger.strikes, p, now); };
    r.visible = [spatial](glm::vec3 a, glm::vec3 b) { return clear_line(spatial, a, b); };

    // The choice may come back empty; spawn_place still yields a place, so the pawn respawns
    // either way.
    const std::optional<SpawnPoint> chosen = choose_spawn_point(map->spawn_points, r, state::match_random(world));
    const SpawnPlace place = spawn_place(chosen);
    const glm::vec3 point(place[0], place[1], place[2]);
    const float yaw = place[3];

    if (sim) {
      SpawnDiagnostic d;
      d.name = me.name;
      d.team = me.team;
      d.point = chosen.value_or(SpawnPoint{point, yaw, SpawnKind::Tdm});
      // Distances are reported in inches, hence the division. Sight is tested between points 1.27
      // m, or 50 inches, above both positions.
      for (const SpawnEnemy& en : r.enemies) {
        d.nearest_enemy = std::min(d.nearest_enemy, glm::distance(en.position, point) / kInch);
        if (clear_line(spatial, en.position + glm::vec3(0, 1.27f, 0), point + glm::vec3(0, 1.27f, 0))) ++d.seen_by;
      }
      for (glm::vec3 t : r.teammates) d.nearest_teammate = std::min(d.nearest_teammate, glm::distance(t, point) / kInch);
      // Counts earlier respawns within an inch of this point. It has to run before the new one is
      // added to the list below, or each respawn would count itself.
      for (const RecentSpawn& s : state.recent)
        if (glm::distance(s.position, point) <= kInch) ++d.used;
      d.grace = grace;
      eng::log::info("{}", spawn_diagnostic_line(d));
    }

    // Pawns later in this batch now see this one as occupying its point, so two that are due in
    // the same frame are not placed blind to each other.
    living.push_back({e, Pawn{{}, 0, 0, 0, me.id, me.team}, point, movement::view_direction(yaw, 0.0f)});
    state.recent.push_back({e, point, now, me.team});
    state.last_points[e] = point;

    // Raised by an inch, as spawn_pawn does; the lists above keep the point itself.
    if (eng::Transform* tf = world.get_mut<eng::Transform>(e)) tf->translation = point + glm::vec3(0, kInch, 0);
    // Health, view and movement are reset before LifeStarted is triggered, so what watches the
    // event finds the new life's values. Dead and Frozen go through the command queue and may
    // still be there at that moment.
    world.insert(e, movement::ViewAngles{yaw, 0.0f}, Health{max, -100.0f}, movement::Mover{});
    world.trigger(LifeStarted{e});
    world.commands().remove<movement::Dead, movement::Frozen>(e);
  }
}

// Gives Spawned to pawns that are new and to pawns that were dead at the last run and no longer
// are. Comparing the two runs catches a return to life wherever Dead was removed, not just in
// respawn_dead.
void mark_spawned(eng::World& world) {
  const float now = now_secs(world);
  auto& before = world.local<DeadBefore>();
  std::vector<eng::Entity> fresh;
  for (auto [e, pawn] : world.query<const Pawn>(eng::Added<Pawn>{})) fresh.push_back(e);
  for (eng::Entity e : before.pawns)
    if (world.is_alive(e) && world.has<Pawn>(e) && !world.has<movement::Dead>(e)) fresh.push_back(e);
  // Rebuilt only after the comparison above has used the old set; these are the pawns the next run
  // compares against.
  before.pawns.clear();
  for (auto [e, dead] : world.query<const movement::Dead>(eng::With<Pawn>{})) before.pawns.insert(e);
  // A pawn can be in the list twice, and std::unique drops only neighbours, so the list is sorted
  // first. Sorting also makes the order independent of the hash set.
  std::sort(fresh.begin(), fresh.end());
  fresh.erase(std::unique(fresh.begin(), fresh.end()), fresh.end());
  for (eng::Entity e : fresh) world.insert(e, Spawned{world_position(world, e), now});
}

// Works out each hit location's pose from its pawn's stance, lean and transform, then writes them
// in a second pass, so the query is not disturbed. The local transform goes to the child, the
// world pose to its physics components and the collision world.
void pose_hit_locations(eng::World& world) {
  struct Write {
    eng::Entity box;
    eng::Transform local;
    eng::physics::Pose pose;
  };
  std::vector<Write> writes;
  for (auto [e, mover, children, tf] : world.query<const movement::Mover, const eng::Children, const eng::Transform>()) {
    // The pawn's world matrix as the movement left it this tick, so the hit
    // locations' colliders are current before anything shoots.
    glm::mat4 pawn_world = tf.to_matrix();
    // A pawn that is itself a child, such as one attached to something moving, has its transform
    // relative to that parent, so the parent's world matrix is applied in front.
    if (const auto* parent = world.get<eng::ChildOf>(e))
      if (const auto* pg = world.get<eng::GlobalTransform>(parent->parent)) pawn_world = pg->matrix * pawn_world;
    for (eng::Entity c : children.list) {
      const Hitbox* box = world.get<Hitbox>(c);
      const eng::Transform* ctf = world.get<eng::Transform>(c);
      if (!box || !ctf) continue;
      eng::Transform local = hitbox_pose(box->location, mover.stance, mover.lean);
      // hitbox_pose returns a scale of 1, so the child's own scale is carried over or it would be
      // lost.
      local.scale = ctf->scale;
      writes.push_back({c, local, eng::physics::pose_of_matrix(pawn_world * local.to_matrix())});
    }
  }
  auto& spatial = world.resource_mut<eng::physics::SpatialQuery>();
  for (const Write& w : writes) {
    world.set_if_changed(w.box, w.local);
    // A child without a collider still gets its local transform but has no physics pose to update.
    if (!world.has<eng::physics::Collider>(w.box)) continue;
    world.set_if_changed(w.box, eng::physics::Position{w.pose.position});
    world.set_if_changed(w.box, eng::physics::Rotation{w.pose.rotation});
    // Updates the collision world directly, so rays cast later in the frame meet the new pose. A
    // collider not registered there yet is skipped.
    if (spatial.world().contains(w.box)) spatial.world().set_pose(w.box, w.pose);
  }
}

void CombatPlugin::build(eng::App& app) {
  // Respawn sight lines and the hit locations' poses live in the collision world.
  eng::needs<CombatPlugin, eng::physics::PhysicsPlugin>(app);
  // Switches inserted before the plugin is built are kept; only otherwise are they taken from the
  // development settings.
  if (!app.world().has_resource<CombatSwitches>())
    app.insert_resource(CombatSwitches{.sim = dev::sim_run(app.world()).on});
  app.add_message<Damage>();
  app.add_message<Killed>();
  app.add_message<movement::Landed>();
  if (!app.world().has_resource<KillFeed>()) app.init_resource<KillFeed>();
  app.init_resource<LastHostileDamage>();
  app.init_resource<MatchRules>();
  app.init_resource<SdAttackingSide>();
  // What the streaks and the modes lend the respawns; empty without them.
  app.init_resource<SpawnDanger>();
  app.init_resource<SpawnFlags>();
  app.add_systems(eng::OnEnter(GameState::InGame), insert_ready)
      .in_set(MatchStartSet::Content)
      .writes<combat::CombatReady>();
  app.add_systems(eng::OnExit(GameState::InGame), remove_ready).writes<combat::CombatReady>();
  // The order of the chain matters: respawns move pawns before mark_spawned records their
  // positions and before the hit locations are posed, so a pawn's colliders follow it to its new
  // point in the same frame.
  app.add_systems(eng::Update, {regenerate_health, respawn_dead, mark_spawned, pose_hit_locations})
      .chain()
      .in_set(CombatSet::Chain)
      .reads<MapEditorOpen, MatchRules, MatchStart, MatchDecided, SdAttackingSide>()
      .reads<CombatSwitches>()
      .in_set(state::Step::Spawn)
      .reads<movement::Dead, combat::Health, combat::Hitbox, combat::Pawn, eng::ChildOf, eng::Children, eng::Time,
             movement::Mover, world::MapInfo, combat::LastHostileDamage>()
      .writes<combat::Spawned, eng::Transform, eng::physics::Position, eng::physics::Rotation,
              eng::physics::SpatialQuery>()
      .writes<combat::Health>()
      .reads<combat::LoadoutFacts, combat::SpawnDanger, combat::SpawnFlags, eng::GlobalTransform, combat::LiveGrenade>()
      .writes<movement::Dead, combat::Respawned, movement::Frozen, movement::Mover, movement::ViewAngles,
              state::MatchRandom, weapons::WeaponState>()
      .reads<weapons::StockWeapon>()
      // The pawns' loadout facts as the last frame left them: the frame's
      // loadouts are handed out after the respawns.
      .reads_previous<combat::LoadoutFacts>();
  // The frame's damage, from falls and from every shot, blast and blade of
  // the frame: the senders run in the steps before, so a hit and its kill are
  // taken up in the frame they are made.
  app.add_systems(eng::Update, {falling_damage, apply_damage})
      .chain()
      .reads<MapEditorOpen, MatchRules, MatchStart, MatchDecided>()
      .writes<LastHostileDamage>()
      .in_set(state::Step::Resolve)
      .reads<eng::Time, combat::LastStandRule, combat::DamageScale, combat::LoadoutFacts, netplay::NetRole>()
      .writes<combat::Health, combat::Downed, combat::Pawn, combat::KillFeed, movement::Dead, movement::Frozen>()
      .sends<combat::Damage, combat::Killed>()
      .reads<eng::Messages<combat::Damage>, eng::Messages<movement::Landed>>();
}

}  // namespace combat
