/*
 * Draws a weapon scope as a second view: a camera parented to the main one renders into a square
 * picture, and the gun's lens wears a material showing it under a reticle. ScopeView holds that
 * picture, the material and the end of the warm-up; scope3d_camera_sync creates it, and
 * scope3d_update returns at once without it. Each frame the update takes the gun's axis, fits the
 * lens with scope_lens_fit, and turns the result into a camera angle and shader values with
 * scope_frame. Offsets and radii are tangents about the gun's axis, in one sign convention shared
 * by scope_lens_fit, scope_frame and the shader, so a change to one must be made in all three.
 */
#include "game/scope3d/scope3d.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "base/env.hpp"
#include "base/number.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/skin.hpp"
#include "game/fixture_lights/lamps_set.hpp"
#include "game/gunmodel/held.hpp"
#include "game/gunmodel/surfaces.hpp"
#include "game/player/fov_override.hpp"
#include "game/player/local_player.hpp"
#include "game/player/main_camera.hpp"
#include "game/player/process_wide.hpp"
#include "game/player/scope_style.hpp"
#include "game/scope3d/order_set.hpp"
#include "game/scope3d/scope3d_set.hpp"
#include "game/settings/settings.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/state/game_state.hpp"
#include "game/player/aim.hpp"
#include "game/player/scope_tunables.hpp"
#include "game/weapons/state.hpp"
#include "game/weapons/weapons.hpp"
#include "game/state/phase.hpp"

namespace scope3d {

namespace {

// Degrees to radians: weapon records and tunings give angles in degrees, while the tangents and
// the camera's fov_y work in radians.
constexpr float kDeg = 0.017453292f;

// The warm-up's clock: real seconds since start.
float real_now(const eng::World& world) { return static_cast<float>(world.resource<eng::RealTime>().elapsed_secs_f64()); }

// The one switch the systems here share. Two or more local players turn the scope view off, as
// there is a single picture and a single glass material.
bool active_now(const eng::World& world) { return player::scope_3d_on(world) && splitscreen::local_player_count(world) < 2; }

// The held weapon of the single local player; none with none or several.
const weapons::WeaponState* local_weapon_state(const eng::World& world) {
  // The count decides, not the pointer: with two local players found points at the last one, yet
  // null is returned.
  const weapons::WeaponState* found = nullptr;
  std::size_t n = 0;
  for (auto [e, ws] : world.query<const weapons::WeaponState>(eng::With<movement::LocalPlayer>{})) found = &ws, ++n;
  return n == 1 ? found : nullptr;
}

// Leaves out entities marked ScopeCamera3d, so the camera made here is never taken for its own
// parent. No main camera, or several, gives none, and the callers then do nothing.
std::optional<eng::Entity> single_main_camera(const eng::World& world) {
  std::optional<eng::Entity> main;
  std::size_t n = 0;
  for (auto [e] : world.query<>(eng::With<player::MainCamera>{}, eng::Without<ScopeCamera3d>{})) main = e, ++n;
  return n == 1 ? main : std::nullopt;
}

// Compares which picture is meant, not its pixels.
bool same_image(const eng::ImageRef& a, const eng::ImageRef& b) {
  return a.asset.id() == b.asset.id() && a.direct == b.direct;
}
// Exact comparison, since the values are copied and not computed. Only a difference in a field
// listed here makes scope3d_camera_sync copy the fog again.
bool same_fog(const eng::render::FogSettings& a, const eng::render::FogSettings& b) {
  return a.color == b.color && a.falloff == b.falloff && a.start == b.start && a.end == b.end && a.density == b.density &&
         a.extinction == b.extinction && a.inscattering == b.inscattering &&
         a.directional_light_color == b.directional_light_color &&
         a.directional_light_exponent == b.directional_light_exponent;
}

// The first run under a main camera spawns the scope camera and returns; later runs only bring sky
// and fog up to date. A scope camera under another parent does not count, so a new main camera
// gets its own.
void scope3d_camera_sync(eng::World& world) {
  if (!active_now(world)) return;
  const auto main = single_main_camera(world);
  if (!main) return;
  const auto* main_cam = world.get<eng::Camera>(*main);
  if (!main_cam) return;
  std::optional<eng::Entity> scope;
  for (auto [e, parent] : world.query<eng::ChildOf>(eng::With<ScopeCamera3d>{}))
    if (parent.parent == *main) scope = e;
  // The warm-up counts real time: the settle gate holds the game clock while
  // it draws the camera once under the load screen.
  const float now = real_now(world);
  // A picture that already exists is reused, because the glass material in ScopeView was built on
  // it and would otherwise go on showing the old one.
  if (!scope) {
    eng::Handle<eng::Image> image;
    if (const auto* view = world.try_resource<ScopeView>()) {
      image = view->image;
    } else {
      auto* images = world.try_resource_mut<eng::Assets<eng::Image>>();
      if (!images) return;
      // Square on purpose: one half-angle then serves both axes, which is why scope_frame gives
      // the shader a single image scale.
      image = images->add(eng::Image::hdr_target(768, 768));
    }
    eng::Camera cam;
    // Drawn ahead of the main camera, so the lens shows this frame's picture and not the last
    // one's.
    cam.order = -2;
    cam.is_active = true;
    cam.clear_color = main_cam->clear_color;
    cam.target = eng::RenderTarget::to_image(eng::ImageRef(image));
    cam.hdr = true;
    // The identity transform keeps the camera at the main camera's eye; scope3d_update later
    // changes only its rotation. The 10 degree angle lasts until that system first sets its own.
    const eng::Entity sc = world.spawn(eng::Name{"scope camera (3D)"}, ScopeCamera3d{}, cam,
                                       eng::PerspectiveProjection{10.0f * kDeg, 0.05f, 2000.0f}, eng::Msaa{1},
                                       eng::Transform{}, eng::Visibility{}, eng::ChildOf{*main});
    if (const auto* sky = world.get<eng::Skybox>(*main)) world.insert(sc, eng::Skybox(*sky));
    if (const auto* fog = world.get<eng::DistanceFog>(*main)) world.insert(sc, eng::DistanceFog(*fog));
    if (const auto* exposure = world.get<eng::Exposure>(*main)) world.insert(sc, eng::Exposure(*exposure));
    if (auto* view = world.try_resource_mut<ScopeView>()) {
      // For these 1.5 seconds scope3d_update keeps the camera active and scope3d_blur keeps the
      // blur on the main camera, even with no scope raised.
      view->warm_until = now + 1.5f;
    } else {
      auto* glasses = world.try_resource_mut<eng::Assets<ScopeGlass>>();
      if (!glasses) return;
      GlassValues v;
      // Zeros stand only until scope3d_update writes its first frame, whose reach and image scale
      // are above zero and so differ from these.
      v.params = {0, 0, 0, 0};
      const auto material = glasses->add(make_scope_glass(v, image));
      world.insert_resource(ScopeView{image, material, now + 1.5f});
    }
    return;
  }
  const auto* main_sky = world.get<eng::Skybox>(*main);
  const auto* sky = world.get<eng::Skybox>(*scope);
  // Compared first, so the component is inserted again only when the main camera's sky picture has
  // changed.
  if (main_sky && sky && !same_image(main_sky->image, sky->image)) world.insert(*scope, eng::Skybox(*main_sky));
  const auto* main_fog = world.get<eng::DistanceFog>(*main);
  const auto* fog = world.get<eng::DistanceFog>(*scope);
  if (main_fog && fog && !same_fog(main_fog->settings, fog->settings)) world.insert(*scope, eng::DistanceFog(*main_fog));
}

// Swaps lens materials both ways. Unglazed keeps the lens's own material and also marks it as
// done, so a lens is swapped once and a repeated run cannot store the scope's glass as the
// original. Lenses that appear while the view is on are picked up by a later run.
void scope3d_glaze(eng::World& world) {
  const bool active = active_now(world);
  const auto* view = world.try_resource<ScopeView>();
  auto cmds = world.commands();
  if (active && view) {
    for (auto [e, mat] : world.query<eng::MeshMaterial3d>(eng::With<gunmodel::ScopeLens>{}, eng::Without<Unglazed>{}))
      cmds.entity(e).insert(Unglazed{mat.material}, eng::CustomMaterial3d{view->material}).remove<eng::MeshMaterial3d>();
  } else if (!active) {
    // Goes by the Unglazed mark alone, so whatever was swapped gets its material back even if it
    // no longer counts as a lens.
    for (auto [e, un] : world.query<Unglazed>())
      cmds.entity(e).insert(eng::MeshMaterial3d{un.material}).remove<eng::CustomMaterial3d>().remove<Unglazed>();
  }
}

// Inherited, not Visible, when the view is off: the crosshair then follows its parent, and a
// hidden gun does not leave it floating.
void scope3d_hide_crosshair(eng::World& world) {
  const eng::Visibility want = active_now(world) ? eng::Visibility::Hidden : eng::Visibility::Inherited;
  for (auto [e, vis] : world.query<eng::Mut<eng::Visibility>>(eng::With<gunmodel::ScopeCrosshair>{}))
    if (vis != want) vis = want;
}

// The world transform a lens part's centre is given in; none when it cannot be found.
std::optional<glm::mat4> lens_space(const eng::World& world, eng::Entity part, const gunmodel::LensGeom& geom) {
  // An unskinned part is placed by its own transform.
  if (!geom.bone) {
    const auto* g = world.get<eng::GlobalTransform>(part);
    if (!g) return std::nullopt;
    return g->matrix;
  }
  // A skinned part is placed by its joint. Both the joint list and the bind pose list are checked
  // against the bone index, as they come from separate data and may differ in length.
  const auto* skin = world.get<eng::SkinnedMesh>(part);
  if (!skin || *geom.bone >= skin->joints.size()) return std::nullopt;
  const auto* joint = world.get<eng::GlobalTransform>(skin->joints[*geom.bone]);
  const auto* ibp_store = world.try_resource<eng::Assets<eng::SkinnedMeshInverseBindposes>>();
  if (!joint || !ibp_store) return std::nullopt;
  const auto* ibp = ibp_store->get(skin->inverse_bindposes);
  if (!ibp || *geom.bone >= ibp->matrices.size()) return std::nullopt;
  // The inverse bind pose takes the centre from the mesh's rest space into the joint's space, and
  // the joint's matrix takes it on to the world.
  return joint->matrix * ibp->matrices[*geom.bone];
}

void scope3d_update(eng::World& world) {
  const auto* view = world.try_resource<ScopeView>();
  if (!view) return;
  const ScopeView sv = *view;
  const bool active = active_now(world);
  const weapons::WeaponState* ws = local_weapon_state(world);
  const weapons::WeaponStats* record = ws ? ws->active() : nullptr;
  const float ads = ws ? ws->ads : 0.0f;
  const bool shown = scope_shown(active, record, ads);

  // The gun's axis: the view model root's +X.
  glm::vec3 n{0, 0, -1};
  // Stays false with no held gun, or when the root's matrix has no usable X axis: normalising a
  // zero vector gives NaN, which the finite test rejects. The axis then keeps its -Z default.
  bool known = false;
  for (auto [e, g] : world.query<eng::GlobalTransform>(eng::With<gunmodel::HeldRoot>{})) {
    const glm::vec3 a = glm::normalize(glm::vec3(g.matrix * glm::vec4(1, 0, 0, 0)));
    if (std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z)) n = a, known = true;
    break;
  }
  // Written on each run that gets this far, also while the scope is down, so a lowered scope does
  // not leave an old aim marked valid. The direction counts only from ads 0.99, when the gun is
  // practically up.
  world.insert_resource(weapons::ScopeAim{shown && ads >= 0.99f && known, n});

  // The eye frame.
  glm::vec3 eye{0};
  glm::quat main_rot{1, 0, 0, 0};
  for (auto [e, g] : world.query<eng::GlobalTransform>(eng::With<player::MainCamera>{}, eng::Without<ScopeCamera3d>{})) {
    eye = g.translation();
    main_rot = g.rotation();
    break;
  }
  const glm::vec3 up = main_rot * glm::vec3(0, 1, 0);
  glm::vec3 sr = glm::cross(n, up);
  const float len = glm::length(sr);
  // With the gun along the camera's up vector the cross product vanishes; zero is used in place of
  // a division that would give NaN. The shader builds the same sr and su from the axis and the
  // camera's up.
  sr = len > 1e-6f && std::isfinite(len) ? sr / len : glm::vec3(0);
  const glm::vec3 su = glm::cross(sr, n);

  std::optional<glm::vec4> fitted;
  if (shown && known) {
    const float ring = scope_ring(shown, record);
    for (auto [e, geom, vis] : world.query<gunmodel::LensGeom, eng::InheritedVisibility>(eng::With<gunmodel::ScopeLens>{})) {
      if (!vis.visible) continue;
      const auto m = lens_space(world, e, geom);
      if (!m) continue;
      const auto c = scope_lens_fit(*m, geom.centre, geom.radius, eye, n, sr, su, ring);
      // Of several visible lenses the one nearest the axis wins: offsets of 0.02 and 0.3 keep the
      // first.
      if (c && (!fitted || glm::length(glm::vec2(*c)) < glm::length(glm::vec2(*fitted)))) fitted = c;
    }
  }
  const auto& applied = settings::settings_of(world);
  const ScopeFrame frame = scope_frame(shown, record, ads, known, n, fitted, player::player_fov(world),
                                       applied.ads_fov_scaled);

  const float now = real_now(world);
  // The scope camera is a child of the main one, so the world axis is first turned into the main
  // camera's space. Using that space's up keeps the picture's roll equal to the eye's, as the
  // shader expects.
  const glm::quat look = glm::quatLookAt(glm::normalize(glm::inverse(main_rot) * n), glm::vec3(0, 1, 0));
  for (auto [e, cam, tf, proj] :
       world.query<eng::Mut<eng::Camera>, eng::Mut<eng::Transform>, eng::Mut<eng::PerspectiveProjection>>(
           eng::With<ScopeCamera3d>{})) {
    if (shown && known) {
      // The angle between two rotations. The absolute value is there because q and -q are the same
      // rotation, and the minimum stops rounding above 1 from making acos return NaN.
      const float angle = 2.0f * std::acos(std::min(std::abs(glm::dot(tf.rotation, look)), 1.0f));
      if (angle > 0.00001f) tf.rotation = look;
    }
    // Outside the warm-up the second view is drawn only while the scope is shown, which spares a
    // whole scene pass.
    const bool on = shown || sv.warm_until > now;
    if (cam.is_active != on) cam.is_active = on;
    if (on && std::abs(proj.fov_y - frame.camera_fov) > 0.00001f) proj.fov_y = frame.camera_fov;
  }
  // The values are read back and compared before get_mut is called, so an unchanged glass is not
  // opened for writing.
  if (auto* glasses = world.try_resource_mut<eng::Assets<ScopeGlass>>())
    if (const ScopeGlass* glass = glasses->get(sv.material); glass && glass_values_of(*glass) != frame.glass)
      if (ScopeGlass* g = glasses->get_mut(sv.material)) *g = make_scope_glass(frame.glass, sv.image);
}

// Owns the main camera's DepthOfField: it adjusts one that is already there and removes it when no
// blur is wanted, so other code cannot keep its own on that camera.
void scope3d_blur(eng::World& world) {
  const auto main = single_main_camera(world);
  if (!main) return;
  const bool active = active_now(world);
  const weapons::WeaponState* ws = local_weapon_state(world);
  const weapons::WeaponStats* record = ws ? ws->active() : nullptr;
  std::optional<float> env;
  if (auto text = base::env_text("TARNWICK_SCOPE_BLUR")) env = base::parse_f32(*text);
  const float w = scope_blur_strength(active, eligible_weapon(record), ws ? ws->ads : 0.0f, env, 0.0f);
  const auto* view = world.try_resource<ScopeView>();
  const bool warm = view && view->warm_until > real_now(world);
  // With the default strength of 3 the blur begins near ads 0.13, as 3 * 0.13 * 0.13 is about
  // 0.051, well before the scope picture appears at 0.5. During the warm-up it is added even at
  // strength 0.
  if (w > 0.05f || warm) {
    if (auto* dof = world.get<eng::DepthOfField>(*main)) {
      if (std::abs(dof->max_circle_of_confusion_diameter - w) > 0.05f)
        world.get_mut<eng::DepthOfField>(*main)->max_circle_of_confusion_diameter = w;
    } else {
      // These settings stay fixed; afterwards only the largest blur circle follows the strength,
      // in steps above 0.05.
      eng::DepthOfField d;
      d.mode = eng::DepthOfFieldMode::Gaussian;
      d.focal_distance = 0.05f;
      d.sensor_height = 0.01866f;
      d.aperture_f_stops = 1.0f;
      d.max_circle_of_confusion_diameter = w;
      d.max_depth = 1000.0f;
      world.insert(*main, d);
    }
  } else if (world.get<eng::DepthOfField>(*main)) {
    world.remove<eng::DepthOfField>(*main);
  }
}

}  // namespace

// Shifts the held gun along its local Z by the relief, given in inches: 2 becomes 0.0508 m. The
// shift is subtracted from the current translation, so it relies on the gun's pose being set
// afresh before each run.
void scope3d_eye_relief(eng::World& world) {
  if (!active_now(world)) return;
  const weapons::WeaponState* ws = local_weapon_state(world);
  const weapons::WeaponStats* record = ws ? ws->active() : nullptr;
  if (!eligible_weapon(record)) return;
  const float relief = player::scope_relief_settings(*record, ws->ads).relief_now;
  if (relief == 0.0f) return;
  for (auto [e, tf] : world.query<eng::Mut<eng::Transform>>(eng::With<gunmodel::HeldRoot>{}))
    tf.translation.z -= relief * 0.0254f;
}

// Copies the values byte for byte into the uniform block, so GlassValues must keep the order and
// std140 layout of the shader's Glass block. The picture is the sole texture, read there as
// view_texture.
ScopeGlass make_scope_glass(const GlassValues& values, eng::Handle<eng::Image> view) {
  ScopeGlass m;
  m.fragment_shader = std::string(kScopeGlassShaderPath);
  m.uniform_data.resize(sizeof(GlassValues));
  std::memcpy(m.uniform_data.data(), &values, sizeof(GlassValues));
  m.textures = {eng::ImageRef(view)};
  m.cull_mode = eng::CullMode::None;
  return m;
}

// The reverse of make_scope_glass. Data of another size gives default values instead of reading
// past the end.
GlassValues glass_values_of(const ScopeGlass& glass) {
  GlassValues v;
  if (glass.uniform_data.size() == sizeof v) std::memcpy(&v, glass.uniform_data.data(), sizeof v);
  return v;
}

// The name test is case sensitive. A null record is never eligible, which lets callers pass on a
// missing weapon unchecked.
bool eligible_weapon(const weapons::WeaponStats* record) {
  return record && (record->overlay || record->name.find("acog") != std::string::npos);
}

// Strictly above 0.5, the point where scope_fade is still 0, so the picture comes up out of dark
// glass without a jump.
bool scope_shown(bool active, const weapons::WeaponStats* record, float ads) {
  return active && eligible_weapon(record) && ads > 0.5f;
}

// Runs over the second half of the raise: ads 0.75 gives 0.5 and ads 1 gives 1.
float scope_fade(bool shown, float ads) { return shown ? std::clamp(2.0f * (ads - 0.5f), 0.0f, 1.0f) : 0.0f; }

// The lower limit of 0.55 matters to the shader, which takes a ring above 0.5 to mean that a lens
// was fitted. NaN is caught apart because clamp would let it through.
float scope_ring(bool shown, const weapons::WeaponStats* record) {
  if (!shown || !record) return 0.86f;
  const float v = player::scope_tune(*record, player::tunable::kScopeRing);
  return std::isnan(v) ? 0.55f : std::clamp(v, 0.55f, 1.5f);
}

// Gives the lens as the eye sees it: offset x and y, radius, all divided by the depth along the
// axis, then the ring. A lens 0.1 m ahead and 0.01 m towards sr, with radius 0.02 and scale 1,
// gives x -0.1, y 0 and radius 0.2. X is negated to match the shader's p.
std::optional<glm::vec4> scope_lens_fit(const glm::mat4& m, glm::vec3 centre, float radius, glm::vec3 eye,
                                        glm::vec3 n, glm::vec3 sr, glm::vec3 su, float ring) {
  const glm::vec3 c = glm::vec3(m * glm::vec4(centre, 1.0f));
  const float det = glm::determinant(glm::mat3(m));
  const float s = glm::length(glm::vec3(m[0])) * (det < 0 ? -1.0f : 1.0f);
  // Refuses tiny scales and mirrored matrices, whose determinant turns s negative. Written as a
  // negated test so that NaN is refused too; the depth test below does the same for a lens behind
  // the eye.
  if (!(s > 0.001f)) return std::nullopt;
  const glm::vec3 f = c - eye;
  const float depth = glm::dot(f, n);
  if (!(depth > 0.001f)) return std::nullopt;
  return glm::vec4(-glm::dot(f, sr) / depth, glm::dot(f, su) / depth, s * radius / depth, ring);
}

ScopeFrame scope_frame(bool shown, const weapons::WeaponStats* record, float ads, bool axis_known, glm::vec3 n,
                       const std::optional<glm::vec4>& fitted, float main_fov, bool scaling) {
  // The lines below read the record whenever shown is true, so a missing one must clear it first.
  if (!record) shown = false;
  float g = 55.0f;
  if (shown) {
    const float z = std::max(record->ads_zoom_fov, 55.0f);
    g = scaling ? player::scaled_aim_fov(z, main_fov) : z;
  }
  const float t = std::tan(g * kDeg / 2.0f);
  float reach;
  if (fitted) {
    // The lens's far edge measured from the axis: offset 0.1 and radius 0.2 need a reach of 0.3.
    reach = glm::length(glm::vec2(*fitted)) + fitted->z;
  } else {
    // No lens was found, so the reach is estimated as a share of the view's half height.
    reach = 0.62f * t;
    if (shown) reach *= player::scope_relief_settings(*record, ads).eyepiece_scale;
  }
  // While nothing is shown these give a camera angle of about 22.6 degrees, which the warm-up
  // draws with.
  float k = 1.0f, cap = 0.2f;
  if (shown) {
    // The ratio of the scope's half-angle tangent to the eye's, so a smaller k magnifies more. A
    // zoom of 15 degrees against a 55 degree view gives 0.1317 / 0.5206, about 0.253, with a zoom
    // tuning of 1. The lower limits keep the tangent and the divisor above zero.
    k = std::tan(std::max(record->ads_zoom_fov, 1.0f) * kDeg / 2.0f) / t /
        std::max(player::scope_tune(*record, player::tunable::kScopeZoom), 0.05f);
    // The camera covers 1.4 times what the lens can show, so sampling stays inside the picture.
    // With reach 0.3 and k 0.253 the cap is 0.106, a camera angle of about 12.1 degrees.
    cap = reach * k * 1.4f;
  }
  ScopeFrame out;
  const float kind = shown ? (record->overlay ? 1.0f : 2.0f) : 1.0f;
  // The image scale maps a tangent to texture units: at the full reach it gives 1 / 2.8, about
  // 0.36 from the picture's centre, short of the edge at 0.5. The last value is the radius of the
  // fitted lens, so the reticle is sized to the glass. The shader tells the two reticles apart at
  // 1.5.
  out.glass.params = {scope_fade(shown, ads), kind, k / (2.0f * cap), fitted ? fitted->z : reach};
  out.glass.axis = axis_known ? glm::vec4(n, 0.0f) : glm::vec4(0, 0, -1, 0);
  out.glass.lens = fitted.value_or(glm::vec4(0));
  out.camera_fov = 2.0f * std::atan(cap);
  return out;
}

// Grows with the square of ads: at the default 3, ads 0.5 gives 0.75 and ads 1 gives 3. A NaN
// setting falls back to 3 and a NaN script value is ignored; otherwise the stronger blur wins, so
// a script value of 0 also stops a negative setting.
float scope_blur_strength(bool active, bool eligible, float ads, std::optional<float> env_blur, float script_blur) {
  const float a = active && eligible ? std::clamp(ads, 0.0f, 1.0f) : 0.0f;
  const float b = env_blur && !std::isnan(*env_blur) ? *env_blur : 3.0f;
  const float own = b * a * a;
  return std::isnan(script_blur) ? own : std::max(own, script_blur);
}

std::string_view scope_glass_shader_source() {
  // The pixel's view ray is split along sr, su and the axis and divided by its axis part, giving
  // the tangents scope_frame scaled for; y is flipped for the texture. In p, 1 is the lens edge or
  // the estimated reach, so reticle sizes are shares of that. The off vector grows as the gun
  // points away from the view, sliding the dark ring across the glass. The fade is mixed in last,
  // so it dims picture, reticle and ring together.
  return R"glsl(// A scope's eyepiece: the scope camera's picture seen through the lens along
// the scope's axis, with a duplex or chevron reticle drawn on it, darkened
// outside the eye's reach, fading to dark glass when the scope is not up.
#version 460
#include "embedded://eng/render/view.glsl"
#include "embedded://eng/render/mesh_io.glsl"
layout(set = 1, binding = 0, std140) uniform Glass {
  vec4 params;  // x fade, y reticle kind, z image scale, w reach
  vec4 axis;    // xyz the scope's axis, away from the eye
  vec4 lens;    // xy centre, z radius, w ring (0: not fitted)
} glass;
layout(set = 1, binding = 1) uniform sampler2D view_texture;
layout(location = 0) out vec4 out_color;

float bar(vec2 p, vec2 a, vec2 b, float w, float px) {
  vec2 pa = p - a, ba = b - a;
  float h = clamp(dot(pa, ba) / max(dot(ba, ba), 1e-8), 0.0, 1.0);
  return clamp(1.0 - max(length(pa - ba * h) - w, 0.0) / px, 0.0, 1.0);
}

void main() {
  mat4 world_from_view = inverse(view.view_from_world);
  vec3 right = world_from_view[0].xyz;
  vec3 up = world_from_view[1].xyz;
  vec3 forward = -world_from_view[2].xyz;
  vec3 v = normalize(v_world_position - view.camera_position.xyz);
  vec3 n = normalize(glass.axis.xyz);
  vec3 sr = normalize(cross(n, up));
  vec3 su = cross(sr, n);
  float vn = max(dot(v, n), 0.001);
  vec2 d = vec2(dot(v, sr), dot(v, su)) / vn;
  vec2 uv = vec2(0.5) + vec2(d.x, -d.y) * glass.params.z;
  vec3 colour = textureLod(view_texture, uv, 0.0).rgb;
  vec2 p = vec2(-dot(v, sr), dot(v, su)) / vn / glass.params.w;
  vec2 off = vec2(dot(n, right), dot(n, up)) / max(dot(n, forward), 0.001) / glass.params.w;
  float px = max(length(fwidth(p)), 0.0001);
  if (glass.params.y < 1.5) {
    float ink = max(bar(p, vec2(-1.2, 0.0), vec2(1.2, 0.0), 0.004, px), bar(p, vec2(0.0, -1.2), vec2(0.0, 1.2), 0.004, px));
    ink = max(ink, bar(p, vec2(-1.2, 0.0), vec2(-0.45, 0.0), 0.02, px));
    ink = max(ink, bar(p, vec2(0.45, 0.0), vec2(1.2, 0.0), 0.02, px));
    ink = max(ink, bar(p, vec2(0.0, -1.2), vec2(0.0, -0.45), 0.02, px));
    colour = mix(colour, vec3(0.0), ink);
  } else {
    vec2 q = 1.6 * p;
    float qx = px * 1.6;
    float ink = max(bar(q, vec2(-0.12, -0.1), vec2(0.0), 0.012, qx), bar(q, vec2(0.12, -0.1), vec2(0.0), 0.012, qx));
    ink = max(ink, bar(q, vec2(0.0, -0.13), vec2(0.0, -0.5), 0.008, qx));
    colour = mix(colour, vec3(3.0, 0.15, 0.05) * max(length(colour), 0.3), ink);
  }
  float r = length(p + 0.9 * off);
  float e = length(p);
  if (glass.lens.w > 0.5) {
    vec2 q = (p * glass.params.w - glass.lens.xy) / glass.lens.z;
    r = length(q + 0.35 * off) / glass.lens.w;
    e = length(q);
  }
  colour *= (1.0 - smoothstep(0.82, 1.0, r)) * (1.0 - 0.3 * smoothstep(0.55, 0.95, e));
  colour = mix(vec3(0.004, 0.005, 0.006), colour, glass.params.x);
  out_color = vec4(colour, 1.0);
}
)glsl";
}

void scope3d_register(eng::App& app) {
  // Without RenderAssets the shader is left out and the systems are still added.
  if (auto* assets = app.world().try_resource_mut<eng::RenderAssets>())
    assets->add_shader(std::string(kScopeGlassShaderPath), std::string(scope_glass_shader_source()));
  // Made here because scope3d_update writes it only once a ScopeView exists, and readers may run
  // before that.
  app.init_resource<weapons::ScopeAim>();
  // The scope's camera made beside the main camera (its picture, its glass
  // material) and kept on the main camera's sky and fog.
  app.add_systems(eng::Update, scope3d_camera_sync)
      .in_set(Scope3dSet::View)
      .run_if(eng::in_state(GameState::InGame))
      .in_set(state::Step::Cameras)
      .reads<eng::State<state::GameState>, eng::RealTime, splitscreen::LocalPlayerCount, player::ScopeStyleOn>()
      .writes<eng::Assets<eng::CustomMaterial>, eng::Assets<eng::Image>, eng::Camera, eng::DistanceFog, eng::Exposure, eng::PerspectiveProjection, eng::Skybox, eng::Transform, eng::Visibility, scope3d::ScopeView>()
          .inserts<eng::ChildOf, eng::Children, eng::GlobalTransform, eng::InheritedVisibility, eng::Name, eng::render::Msaa, scope3d::ScopeCamera3d>();
  // The scope's aim along the gun, its camera turned onto it and zoomed to
  // the lens the eye sees (a lens on a bone placed by the gun's skin), and
  // the glass's values.
  app.add_systems(eng::Update, scope3d_update)
      .in_set(Scope3dSet::View)
      .run_if(eng::in_state(GameState::InGame))
      .in_set(state::Step::Cameras)
      .reads<eng::State<state::GameState>, eng::RealTime, splitscreen::LocalPlayerCount, player::ScopeStyleOn,
             scope3d::ScopeView, weapons::WeaponState, settings::Settings, player::FovOverride>()
      .reads<eng::GlobalTransform, eng::InheritedVisibility, gunmodel::LensGeom, eng::SkinnedMesh,
             eng::Assets<eng::SkinnedMeshInverseBindposes>>()
      .writes<eng::Assets<eng::CustomMaterial>, eng::Camera, eng::PerspectiveProjection, eng::Transform,
              weapons::ScopeAim>();
  // The main camera's blur while the scope is up.
  app.add_systems(eng::Update, scope3d_blur)
      .in_set(Scope3dSet::View)
      .run_if(eng::in_state(GameState::InGame))
      .in_set(state::Step::Cameras)
      .reads<eng::State<state::GameState>, eng::RealTime, splitscreen::LocalPlayerCount, player::ScopeStyleOn,
             scope3d::ScopeView, weapons::WeaponState>()
      .writes<eng::render::DepthOfField>();
  // The gun's own crosshair hidden while the scope's view is on.
  app.add_systems(eng::Update, scope3d_hide_crosshair)
      .in_set(Scope3dSet::View)
      .after(scope3d_blur)
      .run_if(eng::in_state(GameState::InGame))
      .in_set(state::Step::Cameras)
      .reads<eng::State<state::GameState>, splitscreen::LocalPlayerCount, player::ScopeStyleOn>()
      .writes<eng::Visibility>();
  // Between the scope camera's sync and its update: the lens's glass gets
  // the scope's material while its view is on, and its own back without.
  app.add_systems(eng::Update, scope3d_glaze)
      .in_set(Scope3dSet::View)
      .run_if(eng::in_state(GameState::InGame))
      .in_set(state::Step::Cameras)
      .reads<splitscreen::LocalPlayerCount>()
      .reads<eng::State<state::GameState>, player::ScopeStyleOn, scope3d::ScopeView>()
      .writes<eng::MeshMaterial3d, eng::CustomMaterial3d, scope3d::Unglazed>();
  // After the pose, because the shift is added to the placed gun, and before propagation, so the
  // gun's children, lens included, move with it in the same frame.
  app.add_systems(eng::PostUpdate, scope3d_eye_relief)
      .after(gunmodel::HeldSet::Pose)
      .before(eng::TransformSystems::Propagate)
      .run_if(eng::in_state(GameState::InGame))
      .in_set(state::Step::Poses)
      .reads<splitscreen::LocalPlayerCount>()
      .reads<eng::State<state::GameState>, player::ScopeStyleOn, weapons::WeaponState>()
      .writes<eng::Transform>()
      .in_set(scope3d::Scope3dOrder::Scope3dEyeRelief);
}

}  // namespace scope3d
