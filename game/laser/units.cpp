/*
 * Puts a laser unit on each gun that should show one and takes it off when the gun no longer
 * should. mount_laser_units gathers the carriers, drops stale units, starts the background read on
 * first need and, once its result is in, spawns a unit with an emitter child on each carrier not
 * yet served. laser_unit_placement does the geometry alone, without touching the world. A Mounted
 * component on the carrier links one call to the next.
 */
#include "game/laser/units.hpp"

#include <algorithm>
#include <cmath>
#include <atomic>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "engine/core/hierarchy.hpp"
#include "engine/core/log.hpp"
#include "engine/core/transform.hpp"
#include "engine/core/world.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/content/content.hpp"
#include "game/laser/gun_shape.hpp"
#include "game/laser/ray.hpp"
#include "game/laser/sights.hpp"
#include "game/laser/tunables.hpp"
#include "game/laser/unit_source.hpp"
#include "game/models/skeleton.hpp"
#include "game/pickups/pickup.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/textures/engine_image.hpp"
#include "game/textures/texture_cache.hpp"
#include "game/thirdperson/records/body.hpp"
#include "game/viewmodel/viewmodel.hpp"

namespace laser {

namespace {

constexpr float kInch = 0.0254f;

// Engine axes have y up and z to the right, the game's have y left and z up: (0.508, 0.0254, 0)
// becomes (20, 0, 1).
glm::vec3 to_game_inches(glm::vec3 p) { return {p.x / kInch, -p.z / kInch, p.y / kInch}; }

// The background read, owned here so that the program's exit waits for it
// rather than tearing down the slot it writes.
void start_unit_read() {
  // Only the first caller gets past this, so a failed read is not tried again.
  if (laser_unit_read_started().exchange(true)) return;
  laser_unit_slot();  // the slot outlives the reader
  static std::jthread reader;
  // The reader's destructor joins the thread; the body takes no stop token, so exit waits for the
  // whole read.
  reader = std::jthread([] { read_laser_unit(); });
}

// The first entity below `from` (breadth first) with a mesh and render layers.
std::optional<eng::RenderLayers> mesh_layers_below(const eng::World& world, eng::Entity from) {
  std::deque<eng::Entity> open{from};
  while (!open.empty()) {
    const eng::Entity e = open.front();
    open.pop_front();
    if (const auto* children = world.get<eng::Children>(e))
      for (eng::Entity c : *children) {
        if (world.has<eng::Mesh3d>(c))
          if (const auto* layers = world.get<eng::RenderLayers>(c)) return *layers;
        // A mesh without layers does not end the search; its children are still visited.
        open.push_back(c);
      }
  }
  return std::nullopt;
}

}  // namespace

std::optional<UnitPlacement> laser_unit_placement(const UnitPlacementInputs& in, const UnitSource& src) {
  if (in.fx < 2) return std::nullopt;
  UnitPlacement out;
  float mx = 0;
  // A gun's own tag is taken as it stands, without the clamping used below.
  if (in.tag_laser) {
    mx = in.tag_laser->first;
    out.mz = in.tag_laser->second;
  } else {
    const float base = in.tag_clip ? *in.tag_clip + in.mount_ahead : in.fx - src.behind;
    // At least 3 inches behind the muzzle, but the floor of 0.3 of the muzzle's distance wins on
    // short guns: at fx 4 the cap is 1 and the result 1.2. With a clip at 6, mount_ahead 10 and fx
    // 20, the mount is at 16.
    mx = std::max(std::min(base, in.fx - 3), 0.3f * in.fx);
    out.mz = in.fz - src.drop;
  }
  const float s = std::min(1.0f, std::max(0.5f, in.fx / in.full_size_length));
  out.size = s;
  // The unit's scaled extents as offsets from the mount point: a to d along the gun, c to top in
  // height, b its right edge.
  const float a = src.min_x * s, b = src.min_y * s, c = src.min_z * s, d = src.max_x * s, top = src.max_z * s;
  out.x = mx;
  // Clear of the left hand: ahead of the wrist when the muzzle leaves room, else on the right.
  if (in.wrist && mx + a - 2 <= *in.wrist && *in.wrist < mx + d + 2) {
    // Sets the unit's rear end 2.5 inches ahead of the wrist. With a = -3 and the wrist at 14 that
    // is 19.5: it fits when the muzzle is at 24, but at 20 the limit is 17 and the unit goes to
    // the right.
    const float nx = *in.wrist + 2.5f - a;
    if (nx <= in.fx - 3) out.x = nx;
    else out.right = true;
  }
  // The gun's outline beside the unit: its leftmost and rightmost points
  // over the unit's length and height; without any, the source's own offset
  // from the barrel.
  float left_edge = in.fy + src.side + b, right_edge = in.fy - src.side - b;
  if (in.shape) {
    bool found = false;
    float most_left = 0, most_right = 0;
    for (const glm::vec3& p : *in.shape) {
      const glm::vec3 g = to_game_inches(p);
      // A NaN taken as the first point would stay through every later max and min.
      if (std::isnan(g.y)) continue;
      // Half an inch of slack at both ends along the gun, none in height.
      if (!(out.x + a - 0.5f <= g.x && g.x < out.x + d + 0.5f && out.mz + c <= g.z && g.z < out.mz + top)) continue;
      // y grows to the left, so the leftmost point is the largest y.
      most_left = found ? std::max(most_left, g.y) : g.y;
      most_right = found ? std::min(most_right, g.y) : g.y;
      found = true;
    }
    if (found) left_edge = most_left, right_edge = most_right;
  }
  // Leaves 0.03 inch between the unit's inner face and the gun. With b = -0.4, a left edge at 1
  // puts the mount at 1.43 and the face at 1.03; a right edge at -1 mirrors that to -1.43 and
  // -1.03.
  out.y = out.right ? right_edge - 0.03f + b : left_edge + 0.03f - b;
  const float sigma = out.right ? -1.0f : 1.0f;
  const glm::vec3 e = src.emitter;
  // The mesh keeps its source model's origin, so the scaled emitter offset is subtracted to make
  // the emitter land on the mount point. On the right, z is mirrored in both the offset and the
  // scale.
  out.translation = {out.x * kInch - s * e.x, out.mz * kInch - s * e.y, -out.y * kInch - sigma * s * e.z};
  out.scale = {s, s, sigma * s};
  return out;
}

void mount_laser_units(eng::World& world) {
  // Carriers that should show a unit, world or first person.
  struct Wanted {
    eng::Entity carrier;
    bool first_person;
  };
  std::vector<Wanted> wanted;
  std::vector<std::pair<std::uint64_t, eng::Entity>> roots;
  for (auto [e, slot] : world.query<viewmodel::ViewModelSlot>(eng::With<viewmodel::ViewModelRoot>{}))
    roots.push_back({slot.slot, e});
  // Body and LocalSlot are each optional: a pawn with both gives two carriers, its body and its
  // view model, and each gets its own unit.
  for (auto [e, body, local] : world.query<const thirdperson::Body*, const splitscreen::LocalSlot*>(eng::With<LaserSight>{})) {
    if (body) wanted.push_back({body->root, false});
    if (local)
      for (const auto& [slot, root] : roots)
        if (slot == local->slot) {
          wanted.push_back({root, true});
          break;
        }
  }
  // Dropped guns have no pawn to carry LaserSight, so their spec decides.
  for (auto [e, pickup] : world.query<pickups::Pickup>(eng::With<models::Skeleton>{}))
    if (loadout::weapon_has_irlaser(pickup.entry.spec)) wanted.push_back({e, false});
  auto is_wanted = [&](eng::Entity e) {
    return std::any_of(wanted.begin(), wanted.end(), [&](const Wanted& w) { return w.carrier == e; });
  };
  auto flash_of = [&](eng::Entity carrier) -> std::optional<eng::Entity> {
    const auto* sk = world.get<models::Skeleton>(carrier);
    return sk ? models::skeleton_bone_entity(*sk, "tag_flash") : std::nullopt;
  };
  // Stale units: the carrier left the list or was rebuilt.
  auto cmds = world.commands();
  std::vector<std::pair<eng::Entity, Mounted>> mounted;
  for (auto [e, m] : world.query<Mounted>()) mounted.push_back({e, m});
  for (const auto& [e, m] : mounted)
    if (!is_wanted(e) || flash_of(e) != m.flash) {
      cmds.despawn(m.unit);
      cmds.entity(e).remove<Mounted>();
    }
  // Comes after the stale pass, so the last unit is still removed; until some gun wants a unit,
  // the zone is not read.
  if (wanted.empty()) return;
  start_unit_read();
  const auto slot = laser_unit();
  // Still being read or failed: either way no unit is mounted in this call, and the next call
  // looks again.
  if (!slot || !*slot) return;
  const UnitPair& sources = **slot;
  auto& assets = world.resource_mut<UnitAssets>();
  if (!assets.built) {
    auto* content = world.try_resource_mut<content::Content>();
    if (!content) return;
    auto& images = world.resource_mut<eng::Assets<eng::Image>>();
    auto texture = textures::load_game_texture(content->texture_cache, "weapon_laser_point_col", true,
                                               content->archives.get(), images);
    eng::StandardMaterial m;
    if (texture) m.base_color_texture = *texture;
    m.perceptual_roughness = 0.6f;
    m.reflectance = 0.3f;
    m.double_sided = true;
    // The right-hand placement mirrors the mesh with a negative scale, which flips its winding;
    // without culling it is drawn all the same.
    m.cull_mode = eng::CullMode::None;
    auto& meshes = world.resource_mut<eng::Assets<eng::Mesh>>();
    UnitAssets::Built b;
    b.first_person_mesh = meshes.add(sources.first.mesh);
    b.world_mesh = meshes.add(sources.second.mesh);
    b.material = world.resource_mut<eng::Assets<eng::StandardMaterial>>().add(std::move(m));
    assets.built = std::move(b);
  }
  // Read on each call, but a change reaches only units mounted afterwards, since mounted guns are
  // skipped below.
  const float mount_ahead = tune::get(tunable::kLasergunMountAhead);
  const float full_size = tune::get(tunable::kLasergunFullSizeLength);
  for (const Wanted& w : wanted) {
    const auto* sk = world.get<models::Skeleton>(w.carrier);
    if (!sk) continue;
    const auto flash = models::skeleton_bone_entity(*sk, "tag_flash");
    if (!flash) continue;
    // A rebuilt gun still holds its old Mounted here, but the flash entity differs, so it gets a
    // new unit in this same call.
    if (const auto* m = world.get<Mounted>(w.carrier); m && m->flash == *flash) continue;
    const auto* parent = world.get<eng::ChildOf>(*flash);
    const auto* flash_tf = world.get<eng::Transform>(*flash);
    if (!parent || !flash_tf) continue;
    const glm::vec3 f = to_game_inches(flash_tf->translation);
    UnitPlacementInputs in;
    in.fx = f.x, in.fy = f.y, in.fz = f.z;
    in.mount_ahead = mount_ahead;
    in.full_size_length = full_size;
    if (auto b = models::skeleton_bone_entity(*sk, "tag_laser"))
      if (const auto* t = world.get<eng::Transform>(*b)) {
        const glm::vec3 p = to_game_inches(t->translation);
        in.tag_laser = std::pair{p.x, p.z};
      }
    if (auto b = models::skeleton_bone_entity(*sk, "tag_clip"))
      if (const auto* t = world.get<eng::Transform>(*b)) in.tag_clip = to_game_inches(t->translation).x;
    if (w.first_person)
      if (auto b = models::skeleton_bone_entity(*sk, "j_wrist_le")) {
        const auto* wg = world.get<eng::GlobalTransform>(*b);
        const auto* pg = world.get<eng::GlobalTransform>(parent->parent);
        // The wrist hangs elsewhere in the skeleton, so it is brought through world space into the
        // space of the flash bone's parent, where the other inputs are measured.
        if (wg && pg) in.wrist = to_game_inches(glm::vec3(glm::inverse(pg->matrix) * glm::vec4(wg->translation(), 1))).x;
      }
    if (const auto* shape = world.get<GunShape>(w.carrier); shape && shape->points) in.shape = shape->points.get();
    const UnitSource& src = w.first_person ? sources.first : sources.second;
    const auto place = laser_unit_placement(in, src);
    if (!place) continue;
    // The unit takes the render layers of the gun's own meshes, looked for first beside the flash
    // bone, then anywhere below the carrier.
    std::optional<eng::RenderLayers> layers = mesh_layers_below(world, parent->parent);
    if (!layers) layers = mesh_layers_below(world, w.carrier);
    eng::Transform tf;
    tf.translation = place->translation;
    tf.scale = place->scale;
    auto unit = cmds.spawn(eng::Name{"laser unit"},
                           eng::Mesh3d{w.first_person ? assets.built->first_person_mesh : assets.built->world_mesh},
                           eng::MeshMaterial3d{assets.built->material}, tf, eng::Visibility::Inherited,
                           eng::ChildOf{parent->parent});
    if (layers) unit.insert(*layers);
    const eng::Entity unit_e = unit.id();
    // Placed in the unit's own space, so the unit's scale and mirroring carry the emitter to the
    // mount point.
    const eng::Entity emitter = cmds.spawn(eng::Name{"laser emitter"}, eng::Transform::from_translation(src.emitter),
                                           eng::Visibility::Inherited, eng::ChildOf{unit_e})
                                    .id();
    eng::log::info("laser: unit on {} ({}, {} side{}), emitter at Wrenfall [{:.1f}, {:.1f}, {:.1f}] in the gun "
                   "(muzzle [{:.1f}, {:.1f}, {:.1f}]), layers {}",
                   w.carrier, w.first_person ? "first person" : "world", place->right ? "right" : "left",
                   in.wrist ? fmt::format(", hand at {:.1f}", *in.wrist) : std::string(), place->x, place->y, place->mz,
                   in.fx, in.fy, in.fz, layers ? fmt::format("Some(RenderLayers({:#x}))", layers->mask) : "None");
    cmds.entity(w.carrier).insert(Mounted{*flash, unit_e, emitter});
  }
}

}  // namespace laser
