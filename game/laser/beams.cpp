/*
 * Turns the laser sights of living pawns into a glowing ribbon and a dot for each slot camera
 * whose night look is active. Every frame draw_laser_beams pairs viewers with pawns, takes an
 * emitter pose from a skeleton, measures the ray, and has beam_shape compute vertices that face
 * the viewer's eye. The results go into a mesh kept per pawn and viewer in the Beams resource, and
 * pairs not drawn are removed at the end. clear_laser_beams drops this state, after which the next
 * draw builds the shared assets again.
 */
#include "game/laser/beams.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "engine/core/asset.hpp"
#include "engine/core/log.hpp"
#include "engine/core/time.hpp"
#include "engine/core/world.hpp"
#include "engine/physics/plugin.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/combat/dead.hpp"
#include "game/combat/hitbox.hpp"
#include "game/content/content.hpp"
#include "game/laser/ray.hpp"
#include "game/laser/sights.hpp"
#include "game/laser/tunables.hpp"
#include "game/laser/units.hpp"
#include "game/models/skeleton.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/splitscreen/slot_camera.hpp"
#include "game/textures/engine_image.hpp"
#include "game/textures/texture_cache.hpp"
#include "game/thirdperson/records/body.hpp"
#include "game/tune/store.hpp"
#include "game/viewmodel/viewmodel.hpp"
#include "game/vision/night_vision.hpp"
#include "game/wardrobe/camera.hpp"
#include "game/weapons/probes.hpp"

namespace laser {

namespace {

constexpr float kInch = 0.0254f;

// A NaN would pass unnoticed through the comparisons in beam_shape, so it is replaced by the
// default here.
float tune_or_default(const tune::Tunable& t) {
  const float v = tune::get(t);
  return std::isnan(v) ? t.default_value : v;
}

std::optional<glm::vec3> unit(glm::vec3 v) {
  const float len = glm::length(v);
  // Written as a negated comparison so that a NaN length is refused together with zero.
  if (!(len > 0.0f) || !std::isfinite(len)) return std::nullopt;
  return v / len;
}

}  // namespace

// The two radii are tuned in inches and become metres here: 0.5 gives 0.0127. The angles stay as
// they are, since beam_shape multiplies them by a distance in metres.
BeamTunables beam_tunables() {
  BeamTunables t;
  t.radius = tune_or_default(tunable::kLasergunRadius) * kInch;
  t.flare_pct = tune_or_default(tunable::kLasergunFlarePct);
  t.dot_radius = tune_or_default(tunable::kLasergunDotRadius) * kInch;
  t.min_angle = tune_or_default(tunable::kLasergunMinAngle);
  t.max_angle = tune_or_default(tunable::kLasergunMaxAngle);
  t.end_floor = tune_or_default(tunable::kLasergunEndFloor);
  t.dot_min_angle = tune_or_default(tunable::kLasergunDotMinAngle);
  return t;
}

// Builds a flat ribbon in world space, two vertices per ring, turned towards one eye; another
// viewer needs a shape of its own. The direction d is expected to be of unit length.
BeamShape beam_shape(glm::vec3 o, glm::vec3 d, float length, glm::vec3 eye, const BeamTunables& t) {
  BeamShape out;
  // The ribbon stops half an inch short of the measured length. A ray shorter than that collapses
  // onto the emitter instead of running backwards.
  const glm::vec3 e = o + d * std::max(length - 0.0127f, 0.0f);
  out.end = e;
  const float de = glm::length(eye - e);
  // The flare grows with the eye's distance from the end, in inches: at 100 inches and a flare_pct
  // of 1 the far end is twice as wide.
  const float flare = 1.0f + (de / kInch) * t.flare_pct * 0.01f;
  const glm::vec3 axis = unit(e - o).value_or(glm::vec3(1, 0, 0));
  // Brightness at the end falls in a straight line with length but not below end_floor: half of
  // kLaserRange gives 0.5 when the floor is lower.
  const float far_bright = std::max(t.end_floor, 1.0f - std::min(length / kLaserRange, 1.0f));
  out.positions.reserve(2 * kBeamRings);
  out.colors.reserve(2 * kBeamRings);
  for (std::size_t i = 0; i < kBeamRings; ++i) {
    const float f = static_cast<float>(i) / static_cast<float>(kBeamRings - 1);
    const float s = f * f;  // rings crowd towards the emitter
    const glm::vec3 c = o * (1.0f - s) + e * s;
    const float dc = glm::length(eye - c);
    // The limits on the half-width grow with the ring's distance from the eye, so the beam keeps a
    // minimum apparent width: with min_angle 0.001, a ring 20 m away reaches at least 0.02 m to
    // each side. If the limits cross, the lower one wins.
    const float lo = t.min_angle * dc;
    const float hi = std::max(t.max_angle * dc, lo);
    const float r = std::min(std::max(t.radius + (t.radius * flare - t.radius) * s, lo), hi);
    // The cross product is at right angles to both the beam and the line of sight, which turns the
    // ribbon flat to the eye. It vanishes when the eye lies on the beam's line, hence the fixed
    // fallback.
    const glm::vec3 side = unit(glm::cross(axis, eye - c)).value_or(glm::vec3(0, 1, 0)) * r;
    out.positions.push_back(c - side);
    out.positions.push_back(c + side);
    const float b = 1.0f + s * (far_bright - 1.0f);
    out.colors.insert(out.colors.end(), 2, glm::vec4(b));
  }
  // The dot sits one more inch back towards the emitter than the ribbon's end, which keeps it off
  // the surface that was hit.
  const glm::vec3 pd = e - d * kInch;
  out.dot.translation = pd;
  out.dot.rotation = weapons::look_rotation(eye - pd);
  // dot_mesh is one unit wide, so the scale is the dot's full width, twice the radius. The second
  // size takes over at long distance so the dot does not shrink from view.
  const float near_size = 2.0f * t.dot_radius * flare;
  const float seen = t.dot_min_angle * de;
  out.dot.scale = glm::vec3(std::isnan(seen) ? near_size : std::max(near_size, seen));
  return out;
}

// Makes the parts of a beam's mesh that stay fixed, with zero positions that draw_laser_beams
// overwrites. Its vertex count and left-right order must match what beam_shape pushes.
eng::Mesh beam_mesh() {
  eng::Mesh m;
  m.positions.assign(2 * kBeamRings, glm::vec3(0));
  m.normals.assign(2 * kBeamRings, glm::vec3(0, 1, 0));
  m.colors.assign(2 * kBeamRings, glm::vec4(1));
  for (std::size_t i = 0; i < kBeamRings; ++i) {
    m.uv0.push_back({0.0f, 0.5f});
    m.uv0.push_back({1.0f, 0.5f});
  }
  std::vector<std::uint32_t> idx;
  // Each pair of neighbouring rings makes two triangles: the first gives 0, 1, 2 and 2, 1, 3. The
  // loop stops one ring early because each step reads the next ring.
  for (std::uint32_t i = 0; i + 1 < kBeamRings; ++i)
    idx.insert(idx.end(), {2 * i, 2 * i + 1, 2 * i + 2, 2 * i + 2, 2 * i + 1, 2 * i + 3});
  m.indices = std::move(idx);
  return m;
}

eng::Mesh dot_mesh() {
  eng::Mesh m;
  m.positions = {{0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}, {-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}};
  m.normals.assign(4, glm::vec3(0, 0, 1));
  m.uv0 = {{1, 0}, {0, 0}, {0, 1}, {1, 1}};
  m.indices = std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3};
  return m;
}

// Gives the start and direction of the ray in world space, or none when the skeleton has neither
// bone or the chosen one has no GlobalTransform. A direction of zero is possible and is left for
// the caller to reject.
std::optional<std::pair<glm::vec3, glm::vec3>> laser_emitter_pose(const eng::World& world, eng::Entity model,
                                                                  const models::Skeleton& skeleton) {
  auto bone = models::skeleton_bone_entity(skeleton, "tag_laser");
  if (!bone) bone = models::skeleton_bone_entity(skeleton, "tag_flash");
  if (!bone) return std::nullopt;
  const auto* g = world.get<eng::GlobalTransform>(*bone);
  if (!g) return std::nullopt;
  const eng::Transform t = g->compute_transform();
  glm::vec3 origin = t.translation;
  glm::vec3 direction = unit(t.rotation * glm::vec3(1, 0, 0)).value_or(glm::vec3(0));
  // The aim follows the x axis of tag_flash whenever it can be read, even if the origin came from
  // tag_laser.
  if (auto flash = models::skeleton_bone_entity(skeleton, "tag_flash"))
    if (const auto* fg = world.get<eng::GlobalTransform>(*flash))
      if (auto d = unit(fg->compute_transform().rotation * glm::vec3(1, 0, 0))) direction = *d;
  // A mounted emitter moves only the origin; the direction stays that of the bones.
  if (const auto* mounted = world.get<Mounted>(model))
    if (const auto* eg = world.get<eng::GlobalTransform>(mounted->emitter)) origin = eg->translation();
  return std::pair{origin, direction};
}

// Swaps the axes as well as the unit: (0.254, 0.508, -0.762) is written as [10, 30, 20].
std::string game_inches_text(glm::vec3 p) {
  return fmt::format("[{}, {}, {}]", std::lround(p.x / kInch), std::lround(-p.z / kInch), std::lround(p.y / kInch));
}

bool laser_diagnostics_due(float seconds, float dt) { return dt * 2.0f > seconds * 2.0f - std::floor(seconds * 2.0f); }

void draw_laser_beams(eng::World& world) {
  const auto& time = world.resource<eng::Time>();
  const float now = time.elapsed_secs(), dt = time.delta_secs();
  // Viewers: the slot cameras whose night look is active.
  struct Viewer {
    std::uint64_t slot;
    glm::vec3 eye;
  };
  std::vector<Viewer> viewers;
  const vision::NightVisions& nvs = world.resource<vision::NightVisions>();
  // Slot numbers above 3 read the entry of slot 3, which keeps the index within four entries.
  for (auto [e, cam, g] : world.query<splitscreen::SlotCamera, eng::GlobalTransform>())
    if (vision::night_look_active(nvs.slots[std::min<std::uint64_t>(cam.slot, 3)], now))
      viewers.push_back({cam.slot, g.translation()});
  struct Laser {
    eng::Entity pawn;
    std::optional<std::uint64_t> slot;
    std::optional<eng::Entity> body;
  };
  std::vector<Laser> lasers;
  // LocalSlot and Body are optional here: a pawn without a slot is never drawn in first person,
  // and one without a body is skipped for viewers who see it from outside.
  for (auto [e, local, body] : world.query<const splitscreen::LocalSlot*, const thirdperson::Body*>(
           eng::With<LaserSight>{}, eng::Without<movement::Dead>{}))
    lasers.push_back({e, local ? std::optional(local->slot) : std::nullopt,
                      body ? std::optional(body->root) : std::nullopt});
  const bool diagnostics = world.has_resource<BeamLog>() && laser_diagnostics_due(now, dt);

  auto& beams = world.resource_mut<Beams>();
  // Stays empty when there is no viewer or no laser, so the loop at the end then removes all the
  // remaining beams.
  std::vector<Beams::Key> drawn_now;
  if (!viewers.empty() && !lasers.empty()) {
    // Made on the first frame that has something to draw and then shared by all pairs. Without
    // Content nothing can be loaded, and the attempt is repeated on the next call.
    if (!beams.assets) {
      auto* content = world.try_resource_mut<content::Content>();
      if (!content) return;
      auto& images = world.resource_mut<eng::Assets<eng::Image>>();
      auto image = textures::load_game_texture(content->texture_cache, "laser", true, content->archives.get(), images);
      auto& materials = world.resource_mut<eng::Assets<eng::StandardMaterial>>();
      // With additive blending a darker colour adds less light, which is how the vertex colours
      // from beam_shape fade the beam. If the texture does not load, the material is plain grey.
      auto additive = [&](float grey) {
        eng::StandardMaterial m;
        m.base_color = glm::vec4(grey, grey, grey, 1.0f);
        if (image) m.base_color_texture = *image;
        m.alpha_mode = eng::AlphaMode::add();
        m.cull_mode = eng::CullMode::None;
        m.double_sided = true;
        m.unlit = true;
        m.fog_enabled = false;
        m.emissive = glm::vec3(0);
        return materials.add(std::move(m));
      };
      Beams::Assets a;
      // Brightness is read only while the assets are being made, so a changed value shows after
      // clear_laser_beams; the shape values below are read on each drawing frame.
      a.beam_material = additive(tune::get(tunable::kLasergunBeamBright));
      a.dot_material = additive(tune::get(tunable::kLasergunDotBright));
      a.dot_mesh = world.resource_mut<eng::Assets<eng::Mesh>>().add(dot_mesh());
      beams.assets = std::move(a);
    }
    const BeamTunables tunables = beam_tunables();
    struct Root {
      std::uint64_t slot;
      eng::Entity e;
      const models::Skeleton* skeleton;
    };
    // The skeleton pointers refer into the world's storage, so nothing may add or remove
    // components directly while this list is in use.
    std::vector<Root> roots;
    for (auto [e, slot, sk] : world.query<viewmodel::ViewModelSlot, models::Skeleton>(eng::With<viewmodel::ViewModelRoot>{}))
      roots.push_back({slot.slot, e, &sk});
    const auto& spatial = world.resource<eng::physics::SpatialQuery>();
    auto hitbox_owner = [&world](eng::Entity collider) -> std::optional<eng::Entity> {
      const auto* hb = world.get<combat::Hitbox>(collider);
      return hb ? std::optional(hb->pawn) : std::nullopt;
    };
    const bool split = splitscreen::local_player_count(world) >= 2;
    const auto* third = world.try_resource<wardrobe::camera::ThirdPersonView>();
    auto& meshes = world.resource_mut<eng::Assets<eng::Mesh>>();
    std::unordered_map<eng::Entity, bool> first_person_point;
    for (const Laser& laser : lasers)
      for (const Viewer& viewer : viewers) {
        // The view model is used only for the viewer's own pawn, and only while that viewer is not
        // in third person; otherwise the ray starts from the body's skeleton.
        const bool first_person = laser.slot && *laser.slot == viewer.slot && !(third && third->third(viewer.slot));
        std::optional<eng::Entity> model;
        const models::Skeleton* skeleton = nullptr;
        if (first_person) {
          for (const Root& r : roots)
            if (r.slot == viewer.slot && !model) model = r.e, skeleton = r.skeleton;
        } else if (laser.body) {
          model = *laser.body;
          skeleton = world.get<models::Skeleton>(*laser.body);
        }
        if (!model || !skeleton) continue;
        const auto pose = laser_emitter_pose(world, *model, *skeleton);
        if (!pose) continue;
        const auto [o, d] = *pose;
        // Adding the components lets one test catch a NaN or an infinity in any of them.
        if (!(glm::length(d) > 0.0f) || !std::isfinite(d.x + d.y + d.z)) continue;
        const LaserReach reach = laser_reach(spatial, o, d, laser.pawn, hitbox_owner);
        // The pawn's current dot; the first-person ray wins over one seen from outside.
        if (first_person || !first_person_point.contains(laser.pawn)) {
          // Uses the full reach and not the shortened end of the ribbon, and is stored even when
          // the ray hit nothing.
          beams.hit_points[laser.pawn] = o + d * reach.length;
          if (first_person) first_person_point[laser.pawn] = true;
        }
        const BeamShape shape = beam_shape(o, d, reach.length, viewer.eye, tunables);
        if (diagnostics)
          eng::log::info("laser: {} for {} from {} to {} (hit {}), eye {:.1f} m from the start", laser.pawn, viewer.slot,
                         game_inches_text(o), game_inches_text(shape.end), reach.hit, glm::length(viewer.eye - o));
        // The viewer is part of the key because the ribbon's shape depends on the eye: two viewers
        // of one pawn get two beams.
        const Beams::Key key{laser.pawn, viewer.slot};
        const eng::Visibility dot_vis = reach.hit ? eng::Visibility::Inherited : eng::Visibility::Hidden;
        auto it = beams.drawn.find(key);
        if (it == beams.drawn.end()) {
          // In split screen each viewer's beams go on a separate layer, 41 for slot 1, so that a
          // camera limited to its own layer does not show ribbons turned towards another eye.
          const eng::RenderLayers layers =
              split ? eng::RenderLayers::layer(static_cast<unsigned>(40 + viewer.slot)) : eng::RenderLayers{};
          eng::Handle<eng::Mesh> mesh = meshes.add(beam_mesh());
          auto cmds = world.commands();
          // The beam keeps an identity transform because its vertices are already in world space.
          const eng::Entity beam = cmds.spawn(eng::Name{"laser"}, eng::Transform{}, eng::Mesh3d{mesh},
                                              eng::MeshMaterial3d{beams.assets->beam_material}, layers,
                                              eng::Visibility::Inherited)
                                       .id();
          const eng::Entity dot = cmds.spawn(eng::Name{"laser dot"}, shape.dot, eng::GlobalTransform::from(shape.dot),
                                             eng::Mesh3d{beams.assets->dot_mesh},
                                             eng::MeshMaterial3d{beams.assets->dot_material}, layers, dot_vis)
                                      .id();
          it = beams.drawn.emplace(key, Beams::Drawn{beam, dot, mesh}).first;
        } else {
          if (auto* tf = world.get_mut<eng::Transform>(it->second.dot)) *tf = shape.dot;
          // The global transform is written along with the local one, so the dot's pose this frame
          // does not wait for transforms to be propagated.
          world.commands().entity(it->second.dot).insert(eng::GlobalTransform::from(shape.dot));
          // Visibility is compared first and written only when it differs, so an unchanged dot is
          // not touched.
          if (const auto* v = world.get<eng::Visibility>(it->second.dot); v && *v != dot_vis)
            *world.get_mut<eng::Visibility>(it->second.dot) = dot_vis;
          if (const auto* v = world.get<eng::Visibility>(it->second.beam); v && *v != eng::Visibility::Inherited)
            *world.get_mut<eng::Visibility>(it->second.beam) = eng::Visibility::Inherited;
        }
        // Only positions and colours change from frame to frame; the indices and texture
        // coordinates from beam_mesh remain valid because the ring count is fixed.
        if (eng::Mesh* m = meshes.get_mut(it->second.mesh)) {
          m->positions = shape.positions;
          m->colors = shape.colors;
        }
        drawn_now.push_back(key);
      }
  }
  if (diagnostics)
    eng::log::info("laser: {} viewers, {} shining, {} drawn", viewers.size(), lasers.size(), drawn_now.size());
  // Pairs not drawn this frame lose their beam, dot and mesh.
  for (auto it = beams.drawn.begin(); it != beams.drawn.end();) {
    if (std::find(drawn_now.begin(), drawn_now.end(), it->first) != drawn_now.end()) {
      ++it;
      continue;
    }
    auto cmds = world.commands();
    cmds.despawn(it->second.beam);
    cmds.despawn(it->second.dot);
    // The mesh belongs to this pair alone and goes with it, while the dot mesh and the materials
    // are shared and stay.
    world.resource_mut<eng::Assets<eng::Mesh>>().remove(it->second.mesh.id());
    it = beams.drawn.erase(it);
  }
}

// Besides removing the entities, this forgets the shared assets, so a later draw loads the texture
// and reads the brightness values anew.
void clear_laser_beams(eng::World& world) {
  auto& beams = world.resource_mut<Beams>();
  auto cmds = world.commands();
  for (auto& [key, d] : beams.drawn) {
    cmds.despawn(d.beam);
    cmds.despawn(d.dot);
  }
  beams.drawn.clear();
  beams.assets.reset();
  // The match's pawns are gone with it.
  beams.hit_points.clear();
}

}  // namespace laser
