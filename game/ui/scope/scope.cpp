/*
 * Draws what a player sees through a weapon's scope, either as a picture over the slot's part of
 * the screen or as a round lens fed by a second camera. Nodes, render target and material are made
 * once on entering a match, and two systems then run each frame: one makes the lens camera when
 * the style asks for it, the other gathers each slot's weapon, decides what to show and updates
 * nodes, gun layers, material and camera. The decisions and the arithmetic sit in small functions
 * that take plain values and touch no world. The lens exists for a single local player; with two
 * or more, the picture is used whatever the style.
 */
#include "game/ui/scope/scope.hpp"
#include "drelk/generic/menu.hpp"
#include "game/pickups/pickup_set.hpp"
#include "game/state/phase.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/ascii.hpp"
#include "base/env.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/ui/images.hpp"
#include "engine/ui/node.hpp"
#include "engine/ui/plugin.hpp"
#include "engine/window/window.hpp"
#include "game/bodycam/gunplay.hpp"
#include "game/campaign/order_set.hpp"
#include "game/campaign/soldiers.hpp"
#include "game/combat/dead.hpp"
#include "game/flycam/flycam.hpp"
#include "game/glass/glass.hpp"
#include "game/glass/order_set.hpp"
#include "game/player/aim.hpp"
#include "game/player/gunplay_style.hpp"
#include "game/player/main_camera.hpp"
#include "game/player/process_wide.hpp"
#include "game/player/scope_style.hpp"
#include "game/settings/settings.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/splitscreen/slot_camera.hpp"
#include "game/state/game_state.hpp"
#include "game/thirdperson/records/view.hpp"
#include "game/ui/challenges/tracking.hpp"
#include "game/ui/record_set.hpp"
#include "game/ui/state_ops.hpp"
#include "game/ui/ui.hpp"
#include "game/viewmodel/viewmodel.hpp"
#include "game/weapons/state.hpp"
#include "game/weapons/weapons.hpp"
#include "game/wet_gun/wet_gun.hpp"
#include "game/world/order_set.hpp"
#include "game/world/world.hpp"

namespace ui::scope {

namespace {

// Used both for the lens node's size and for the lens camera's field of view, so a change here
// keeps the two in step.
constexpr float kLensSize = 0.42f;  // of the view's height

bool ui_exists(const eng::World& world) { return ui_records_present(world); }
bool no_ui(const eng::World& world) { return !ui_exists(world); }

// The window's logical size, else the default UI target's, else 640x480.
glm::vec2 logical_size(const eng::World& world) {
  for (auto [e, w] : world.query<const eng::Window>(eng::With<eng::PrimaryWindow>{})) {
    // A scale factor of zero or less counts as 1. A window of 2560x1440 at scale 2 gives 1280x720.
    const float k = w.scale_factor > 0 ? w.scale_factor : 1.0f;
    return {static_cast<float>(w.size.x) / k, static_cast<float>(w.size.y) / k};
  }
  if (auto size = eng::ui_default_target_size(world)) return *size;
  return {640, 480};
}

// The raw 16 bytes of the vector, laid out as the single vec4 of the shader's LensParams block. A
// field added there needs its bytes added here.
std::vector<std::uint8_t> params_bytes(glm::vec4 p) {
  std::vector<std::uint8_t> out(sizeof p);
  std::memcpy(out.data(), &p, sizeof p);
  return out;
}

void write_lens_material(eng::World& world, const ScopeLensMaterial& m) {
  auto* assets = world.try_resource_mut<eng::RenderAssets>();
  // Without render assets, or when setup could make no material, there is nothing to update.
  if (!assets || !m.material) return;
  eng::UiMaterial ui{std::string(kScopeLensShaderPath), params_bytes(m.params), m.view, {m.overlay}};
  eng::set_ui_material(*assets, m.material, ui);
}

// Inserts the component when it is missing or different and leaves an equal one alone, so the
// per-frame calls below write nothing while the state stands still. C needs an equality operator.
template <class C>
void set_if_differs(eng::World& world, eng::Entity e, const C& value) {
  if (const C* have = world.get<C>(e); have && *have == value) return;
  world.insert(e, value);
}

// Builds one hidden root per local player, holding a black bar, the picture and another black bar
// in a row, and one lens for the whole screen. Without render assets the nodes and both resources
// are still made, with empty handles.
void setup_scope_nodes(eng::World& world) {
  const std::uint32_t players = splitscreen::local_player_count(world);
  auto* assets = world.try_resource_mut<eng::RenderAssets>();
  eng::render::ImageId clear;
  // A transparent pixel for the picture nodes to hold until scope_overlay gives them a weapon's
  // overlay.
  if (assets) clear = assets->add_image(eng::Image::solid(1, 1, {0, 0, 0, 0}));
  for (std::uint32_t s = 0; s < players; ++s) {
    eng::Node root;
    root.position_type = eng::PositionType::Absolute;
    root.width = eng::Val::percent(100);
    root.height = eng::Val::percent(100);
    root.overflow = eng::Overflow::Clip;
    root.flex_direction = eng::FlexDirection::Row;
    root.align_items = eng::AlignItems::Center;
    root.justify_content = eng::JustifyContent::Center;
    const eng::Entity r = world.spawn(Scope{s}, root, eng::GlobalZIndex{990}, eng::Visibility::Hidden,
                                      eng::Name{"scope"}, eng::DespawnOnExit{GameState::InGame});
    auto bar = [&] {
      eng::Node n;
      n.height = eng::Val::percent(100);
      // Both bars grow by the same share, so they split the width the picture leaves and keep it
      // centred.
      n.flex_grow = 1;
      world.spawn(n, eng::BackgroundColor{{0, 0, 0, 1}}, eng::ChildOf{r});
    };
    bar();
    eng::Node picture;
    picture.height = eng::Val::percent(100);
    world.spawn(ScopePicture{s}, picture, eng::ImageNode{clear, {1, 1, 1, 1}, std::nullopt}, eng::ChildOf{r});
    bar();
  }
  ScopeLensMaterial material;
  if (assets) {
    // This one image is both what the lens camera draws into and what the lens material shows. The
    // target is square, like the lens node.
    material.view = assets->add_render_target({1024, 1024});
    eng::UiMaterial ui{std::string(kScopeLensShaderPath), params_bytes(material.params), material.view, {{}}};
    material.material = eng::add_ui_material(*assets, ui);
  }
  eng::Node lens;
  lens.position_type = eng::PositionType::Absolute;
  // Puts the lens's top left corner at the centre of the screen. scope_overlay then pulls it back
  // by half its size with negative margins.
  lens.left = eng::Val::percent(50);
  lens.top = eng::Val::percent(50);
  world.spawn(Lens{}, lens, eng::UiMaterialNode{material.material}, eng::GlobalZIndex{990}, eng::Visibility::Hidden,
              eng::Name{"scope lens"}, eng::DespawnOnExit{GameState::InGame});
  // The view handle is taken out before the next line moves the material.
  world.insert_resource(ScopeLensTarget{material.view});
  world.insert_resource(std::move(material));
}

// Runs each frame but makes the camera once: an existing ScopeCamera ends it early. The tests
// before that one wait for the lens style, a single player and the render target from
// setup_scope_nodes.
void spawn_scope_camera(eng::World& world) {
  if (!player::scope_lens_on(world) || splitscreen::local_player_count(world) >= 2) return;
  const auto* target = world.try_resource<ScopeLensTarget>();
  if (!target) return;
  if (!world.query<>(eng::With<ScopeCamera>{}).empty()) return;
  std::optional<eng::Entity> main;
  std::size_t mains = 0;
  for (auto [e] : world.query<>(eng::With<player::MainCamera>{})) main = e, ++mains;
  // The lens camera needs one clear parent. With no main camera yet, or with several, nothing is
  // made and the next frame tries again.
  if (mains != 1) return;
  eng::Camera cam;
  cam.order = -1;
  cam.target = eng::RenderTarget::to_image(eng::ImageRef(target->image));
  cam.hdr = true;
  // As a child with an identity transform the camera looks exactly where the main camera looks.
  // The constant turns degrees to radians, so it starts at 10 degrees and keeps that until
  // scope_overlay first shows the lens.
  const eng::Entity sc =
      world.spawn(eng::Name{"scope camera"}, ScopeCamera{}, cam, eng::PerspectiveProjection{10.0f * 0.017453292f, 0.05f, 2000.0f},
                  eng::Tonemapping::AgX, eng::Transform{}, eng::Visibility{}, eng::ChildOf{*main});
  // Sky, fog and exposure are copied once, at creation, so that the lens shows the scene as the
  // main view does. A later change on the main camera does not reach these copies.
  if (const auto* sky = world.get<eng::Skybox>(*main)) world.insert(sc, eng::Skybox(*sky));
  if (const auto* fog = world.get<eng::DistanceFog>(*main)) world.insert(sc, eng::DistanceFog(*fog));
  if (const auto* exposure = world.get<eng::Exposure>(*main)) world.insert(sc, eng::Exposure(*exposure));
  // Taken from the first other entity that has one, which need not be the main camera. The value
  // is held until the loop is over and inserted then.
  std::optional<eng::AutoExposure> auto_exposure;
  for (auto [e, ae] : world.query<eng::AutoExposure>()) {
    if (e == sc) continue;
    auto_exposure = ae;
    break;
  }
  if (auto_exposure) world.insert(sc, *auto_exposure);
  // Real time: the settle gate holds the game clock while the camera draws
  // once under the load screen.
  world.insert_resource(ScopeWarmup{static_cast<float>(world.resource<eng::RealTime>().elapsed_secs_f64()) + 1.5f});
}

// What one slot's weapon gives for this frame. No weapon means the slot has nothing to show, be it
// for a dead pawn, an open menu or a third person view; the sizes stay zero for a weapon without
// an overlay.
struct SlotInfo {
  std::optional<SlotWeapon> weapon;
  std::string material;
  float width = 0, height = 0, zoom = 0;
};

// Works in three steps: gather a SlotInfo per slot, apply decide_slot's answer to that slot's
// nodes and gun layers, then bring the lens, its material and its camera in line with slot 0. It
// reads MenuCore without a test, so it must run under the ui_exists condition it is registered
// with.
void scope_overlay(eng::World& world) {
  const MenuCore& core = world.resource<MenuCore>();
  const ScopeStyle style = settings::settings_of(world).scope_style;
  // Published for other systems as two flags; the classic style sets neither. spawn_scope_camera
  // sees the value one frame later.
  player::set_scope_style(world, {style == ScopeStyle::Lens, style == ScopeStyle::ThreeD});
  const std::uint32_t players = splitscreen::local_player_count(world);
  const bool single = players < 2;
  // With two or more players this is false for every style, so split screen falls back to the
  // classic picture.
  const bool picture_off = style != ScopeStyle::Classic && single;
  const bool lens_style = style == ScopeStyle::Lens && single;
  const bool menus_open = !core.open.empty();
  const bool bodycam = player::bodycam_style(world);
  const bool fly = flycam::flycam_flying(world);
  const glm::vec2 window = logical_size(world);

  // A slot looking in third person sees its pawn from outside: it gets no
  // picture and no lens, and the scope does not hide its gun.
  const auto* third = world.try_resource<thirdperson::ThirdPersonView>();

  std::array<SlotInfo, 4> slots;
  // Each local slot's living pawn gives its slot's overlay.
  for (auto [e, ws, slot] :
       world.query<weapons::WeaponState, const splitscreen::LocalSlot>(eng::Without<movement::Dead>{})) {
    const std::uint64_t s = slot.slot;
    // The test against 4 keeps the index inside the slots array, whatever the player count is. An
    // open menu or the bodycam style clears all slots at once.
    if (s >= 4 || s >= players || bodycam || menus_open || (third && third->third(s))) continue;
    const weapons::WeaponStats* record = ws.active();
    if (!record) continue;
    SlotInfo& info = slots[s];
    // Filled in for a weapon without an overlay too; decide_slot tells the two apart by the first
    // flag.
    info.weapon = SlotWeapon{record->overlay.has_value(), foreign_weapon(record->name), ws.ads};
    info.zoom = record->ads_zoom_fov;
    if (record->overlay) {
      info.material = record->overlay->material;
      info.width = record->overlay->width;
      info.height = record->overlay->height;
    }
  }

  auto* caches = world.try_resource_mut<UiImageCaches>();
  assets::ImageAdder add = image_adder(world);
  // Gives no image for an empty name or without the image caches, so a caller must cope with a
  // missing picture.
  auto resolve = [&](const std::string& name) -> std::optional<assets::UiImage> {
    if (!caches || name.empty()) return std::nullopt;
    return assets::ui_assets_load(*world.resource<assets::ContentRecord>().content, caches->cache, name, add);
  };

  bool lens_on = false;
  for (std::uint64_t s = 0; s < players && s < 4; ++s) {
    const SlotInfo& info = slots[s];
    std::optional<assets::UiImage> picture;
    // The same test as picture_wanted in decide_slot, made early so that an image is looked up
    // only when it would be shown. The two must change together.
    const bool wants = info.weapon && info.weapon->overlay && !picture_off && info.weapon->aim >= 0.999f;
    if (wants) picture = resolve(info.material);
    const SlotDecision d = decide_slot(s, info.weapon, picture_off, lens_style, picture.has_value(), fly);
    if (picture) {
      const auto [pct, aspect] = picture_size(info.width, info.height);
      // The height the picture is scaled to. In a 720 high window it is 720 for one player and 360
      // for each of two.
      float root_h = window.y;
      if (auto rect = split_scope_rect(players, s)) root_h = ((*rect)[3] - (*rect)[1]) * window.y;
      std::vector<eng::Entity> nodes;
      for (auto [e, p] : world.query<ScopePicture>())
        if (p.slot == s) nodes.push_back(e);
      // The entities were collected first so that no component is inserted while the query is
      // being walked. The same is done for roots, cameras and lenses below.
      for (eng::Entity e : nodes) {
        // Only the image is swapped; the node's other fields are carried over from the one it has.
        if (const auto* img = world.get<eng::ImageNode>(e); !img || img->image != picture->image) {
          eng::ImageNode n = img ? *img : eng::ImageNode{};
          n.image = picture->image;
          world.insert(e, n);
        }
        if (const auto* node = world.get<eng::Node>(e)) {
          eng::Node n = *node;
          n.height = eng::Val::percent(pct);
          // Height is a percentage of the root, but width has to be worked out in pixels to keep
          // the overlay's shape. An overlay of 640x480 on a 720 high root gives 100 percent and
          // 960 pixels.
          n.width = eng::Val::px(root_h * pct / 100.0f * aspect);
          if (!(n == *node)) world.insert(e, n);
        }
      }
    }
    std::vector<eng::Entity> roots;
    for (auto [e, r] : world.query<Scope>())
      if (r.slot == s) roots.push_back(e);
    for (eng::Entity e : roots) {
      // Set on each frame, so the root goes back to hidden as soon as the aim drops or the picture
      // cannot be found.
      set_if_differs(world, e, picture ? eng::Visibility::Inherited : eng::Visibility::Hidden);
      if (auto rect = split_scope_rect(players, s))
        if (const auto* node = world.get<eng::Node>(e)) {
          // The rectangle holds edges, so sizes are differences. For the third of three players in
          // a 1280x720 window this gives left 640, top 360, width 640 and height 360. A single
          // player has no rectangle and keeps the full-size root.
          eng::Node n = *node;
          n.left = eng::Val::px((*rect)[0] * window.x);
          n.top = eng::Val::px((*rect)[1] * window.y);
          n.width = eng::Val::px(((*rect)[2] - (*rect)[0]) * window.x);
          n.height = eng::Val::px(((*rect)[3] - (*rect)[1]) * window.y);
          if (!(n == *node)) world.insert(e, n);
        }
    }
    const eng::RenderLayers layers =
        d.hide_gun ? eng::RenderLayers::none() : eng::RenderLayers::layer(viewmodel::view_model_layer(s));
    std::vector<eng::Entity> cams;
    for (auto [e, c] : world.query<splitscreen::SlotViewModelCamera>())
      if (c.slot == s) cams.push_back(e);
    // With no layers the slot's view model camera draws no gun. Otherwise its own layer is put
    // back, which undoes the hiding once the scope is lowered.
    for (eng::Entity e : cams) set_if_differs(world, e, layers);
    if (s == 0) lens_on = d.lens;
  }

  // The lens and its material.
  std::optional<assets::UiImage> lens_picture;
  // The lens works without a picture as well: lens_params then switches the overlay off and the
  // magnified view is shown bare.
  if (lens_on) lens_picture = resolve(slots[0].material);
  std::vector<eng::Entity> lenses;
  for (auto [e] : world.query<>(eng::With<Lens>{})) lenses.push_back(e);
  const float size = kLensSize * window.y;
  for (eng::Entity e : lenses) {
    set_if_differs(world, e, lens_on ? eng::Visibility::Inherited : eng::Visibility::Hidden);
    if (const auto* node = world.get<eng::Node>(e)) {
      eng::Node n = *node;
      n.width = n.height = eng::Val::px(size);
      // Half the size as a negative margin centres the lens. At a height of 720 the size is 302.4
      // pixels and the margins are -151.2.
      n.margin.left = n.margin.top = eng::Val::px(-size / 2);
      if (!(n == *node)) world.insert(e, n);
    }
  }
  if (lens_on)
    if (auto* m = world.try_resource<ScopeLensMaterial>()) {
      // Changes are made on a copy and compared with the stored record, so a steady aim rewrites
      // nothing. If no picture is found the old overlay handle stays, which does no harm to the
      // image because its weight is zero.
      ScopeLensMaterial next = *m;
      next.params = lens_params(lens_picture.has_value(), slots[0].weapon ? slots[0].weapon->aim : 0.0f);
      if (lens_picture) next.overlay = lens_picture->image;
      if (next.params != m->params || next.overlay != m->overlay) {
        write_lens_material(world, next);
        world.insert_resource(std::move(next));
      }
    }

  // The lens camera.
  const float now = static_cast<float>(world.resource<eng::RealTime>().elapsed_secs_f64());
  const auto* warm = world.try_resource<ScopeWarmup>();
  // For a short time after its creation the camera draws even with the lens hidden. Created at 20
  // seconds of real time, it stays active until 21.5.
  const bool warming = warm && warm->until > now;
  for (auto [e, cam, proj] : world.query<eng::Mut<eng::Camera>, eng::Mut<eng::PerspectiveProjection>>(eng::With<ScopeCamera>{})) {
    const bool active = lens_on || warming;
    if (cam.is_active != active) cam.is_active = active;
    // The field of view is touched only while the lens shows, so a lowered scope leaves the last
    // value in place.
    if (lens_on) {
      const float fov = lens_camera_fov(slots[0].zoom);
      if (proj.fov_y != fov) proj.fov_y = fov;
    }
  }
}

}  // namespace

namespace {
// A match without the menus (not loaded yet, or failed to load): the style
// is the settings record's all the same.
void scope_style_without_menus(eng::World& world) {
  // The same flags as scope_overlay sets. The two systems run under opposite conditions, so one of
  // them publishes the style in a frame, not both.
  const ScopeStyle style = settings::settings_of(world).scope_style;
  player::set_scope_style(world, {style == ScopeStyle::Lens, style == ScopeStyle::ThreeD});
}
}  // namespace


// Gives left, top, right and bottom as fractions of the window, not a position and a size. One
// player, or a slot beyond the count, gives none, and callers then leave the full-size layout
// alone.
std::optional<std::array<float, 4>> split_scope_rect(std::uint32_t players, std::uint64_t slot) {
  using R = std::array<float, 4>;
  static constexpr R kTwo[2] = {{0, 0, 1, 0.5f}, {0, 0.5f, 1, 1}};
  // The first of three players has the whole upper half; the other two share the lower one.
  static constexpr R kThree[3] = {{0, 0, 1, 0.5f}, {0, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 1, 1}};
  static constexpr R kFour[4] = {{0, 0, 0.5f, 0.5f}, {0.5f, 0, 1, 0.5f}, {0, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 1, 1}};
  if (players == 2 && slot < 2) return kTwo[slot];
  if (players == 3 && slot < 3) return kThree[slot];
  if (players == 4 && slot < 4) return kFour[slot];
  return std::nullopt;
}

// Settles from plain values whether a slot wants the picture, hides its gun and shows the lens.
// With the lens style, an overlay and an aim of 0.8, slot 0 shows the lens while the gun is still
// drawn; at full aim the gun goes too, unless it is a foreign one.
SlotDecision decide_slot(std::uint64_t slot, const std::optional<SlotWeapon>& weapon, bool picture_off,
                         bool lens_style, bool picture_resolved, bool fly) {
  SlotDecision d;
  if (!weapon) {
    // With nothing in hand only the fly camera matters, and it belongs to the first slot.
    d.hide_gun = slot == 0 && fly;
    return d;
  }
  // An aim of 0.999 counts as full, so the value need not reach exactly 1.
  d.picture_wanted = !picture_off && weapon->overlay && weapon->aim >= 0.999f;
  // The gun is hidden for a picture that was really found. With a missing image it stays in view.
  const bool shown = d.picture_wanted && picture_resolved;
  d.hide_gun = shown || (weapon->overlay && !weapon->foreign && lens_style && weapon->aim >= 0.999f) ||
               (slot == 0 && fly);
  // The 0.6 is also where the fade in lens_params starts, so the lens appears fully transparent
  // and not with a jump.
  d.lens = slot == 0 && lens_style && weapon->overlay && weapon->aim > 0.6f;
  return d;
}

std::pair<float, float> picture_size(float overlay_width, float overlay_height) {
  // The first value is the height as a percentage of 480, so 480 fills the root and 240 covers
  // half of it. The lower bound of 1 keeps a zero height from dividing by zero.
  return {overlay_height / 4.8f, overlay_width / std::max(overlay_height, 1.0f)};
}

glm::vec4 lens_params(bool picture, float aim) {
  // The second value fades the lens in over the last part of the aim: 0 at 0.6, 0.5 at 0.8 and 1
  // at full aim, clamped outside that range.
  return {picture ? 1.0f : 0.0f, std::clamp((aim - 0.6f) / 0.4f, 0.0f, 1.0f), 0.0f, 0.0f};
}

float lens_camera_fov(float zoom_degrees) {
  // The lens covers only part of the view's height, so the half-angle's tangent is scaled by that
  // part. A zoom of 15 degrees gives about 6.3 degrees, which keeps the lens at the scale a full
  // view of 15 degrees would have. Zooms under 1 degree, zero included, count as 1.
  return 2.0f * std::atan(kLensSize * std::tan(std::max(zoom_degrees, 1.0f) * 0.017453292f / 2.0f));
}

bool foreign_weapon(std::string_view name) {
  // Case and underscore both count, and only the start of the name is looked at. decide_slot keeps
  // these guns drawn behind the lens.
  return name.starts_with("ulkor_") || name.starts_with("peskar_") || name.starts_with("tosvik_");
}

std::string_view scope_lens_shader_source() {
  // Distance is measured in texture coordinates, so the circle is round only on a square node.
  // Brightness falls from radius 0.42 to a fifth at the rim, and the last 0.008 is softened into
  // transparency. That 0.42 is a radius inside the lens and is not tied to kLensSize.
  return R"glsl(// Draws the scope camera's magnified view in a circle, with the scope's own
// picture (its reticle and rim) over it, darkening towards the edge.
#version 460
#include "embedded://eng/render/overlay_io.glsl"
layout(set = 1, binding = 0, std140) uniform LensParams {
  vec4 params;  // x overlay drawn, y fade
} lens;
layout(set = 1, binding = 1) uniform sampler2D view_texture;
layout(set = 1, binding = 2) uniform sampler2D overlay_texture;
layout(location = 0) out vec4 o_color;
void main() {
  float d = distance(v_uv, vec2(0.5));
  if (d > 0.5) {
    o_color = vec4(0.0);
    return;
  }
  vec3 c = texture(view_texture, v_uv).rgb;
  vec4 o = texture(overlay_texture, v_uv);
  c = mix(c, o.rgb, o.a * lens.params.x);
  c *= 1.0 - 0.8 * smoothstep(0.42, 0.5, d);
  o_color = vec4(c, (1.0 - smoothstep(0.492, 0.5, d)) * lens.params.y);
}
)glsl";
}

void scope_lens_register(eng::App& app) {
  // The materials name the shader by this same path. Without render assets at this point it is not
  // added.
  if (auto* assets = app.world().try_resource_mut<eng::RenderAssets>())
    assets->add_shader(std::string(kScopeLensShaderPath), std::string(scope_lens_shader_source()));
  // The scope's nodes are spawned before the map's camera, as they were.
  app.add_systems(eng::OnEnter(GameState::InGame), setup_scope_nodes)
      .in_set(MatchStartSet::Spawn)
      .after(glass::GlassOrder::SpawnGlassPanes)
      .before(world::WorldOrder::SpawnMapCamera)
      .reads<splitscreen::LocalPlayerCount>()
      .writes<eng::Node, eng::RenderAssets, ui::scope::ScopeLensMaterial, ui::scope::ScopeLensTarget>()
      .after(campaign::CampaignOrder::CampaignSoldiersSpawn)
          .inserts<eng::BackgroundColor, eng::ChildOf, eng::Children, eng::ComputedNode, eng::DespawnOnExit<state::GameState>, eng::GlobalZIndex, eng::ImageNode, eng::InheritedVisibility, eng::Name, eng::Transform, eng::UiMaterialNode, eng::UiTransform, eng::Visibility, eng::ZIndex, ui::scope::Lens, ui::scope::Scope, ui::scope::ScopePicture>();
  // Both systems share the conditions and most of the declared accesses below. What just one of
  // them needs is added under a test on the system.
  for (eng::SystemFn system : {spawn_scope_camera, scope_overlay}) {
    eng::SystemConfig c = app.add_systems(eng::Update, system);
    // The camera is made on the layers and the scope style the overlay set
    // the frame before.
    if (system == spawn_scope_camera) c.reads_previous<eng::RenderLayers, player::ScopeStyleOn>();
    // The scope's camera and picture follow the gun in hand before a pickup
    // swaps it, and come before the view models are assembled and the gun's
    // wet layers follow them (those write the render layers and visibility
    // the scope reads and sets), as they ran; they read the menus' state
    // after the frame's award and challenges write it (the completion
    // follows the award).
    c.in_set(state::Step::Views)
        .run_if(eng::and_(eng::in_state(GameState::InGame), ui_exists))
        .reads<flycam::Flycam>()
        .reads<splitscreen::LocalPlayerCount>()
        .reads<player::Gunplay, eng::RenderLayers, eng::SdlState, eng::State<state::GameState>, eng::RealTime,
               eng::UiDefaultTarget, eng::Visibility, eng::Window, splitscreen::LocalSlot,
               splitscreen::SlotViewModelCamera, thirdperson::ThirdPersonView, player::ScopeStyleOn, ui::scope::Scope,
               ui::scope::ScopeWarmup, weapons::WeaponState, settings::Settings>()
        .writes<eng::Camera, eng::Node, eng::PerspectiveProjection, eng::RenderAssets, eng::UiImages,
                ui::UiImageCaches>();
    // It sets the scope camera's layers (none while the gun is hidden, as
    // under the fly camera); it reads the open menus and the content's
    // overlay pictures, and sets the scope style the settings name.
    if (system == scope_overlay)
      c.writes<eng::RenderLayers, player::ScopeStyleOn>().reads<ui::MenuCore, ui::assets::ContentRecord>();
  }
  // Without the UI, where the scope's camera and picture never run; after
  // them, which read the style it writes.
  app.add_systems(eng::Update, scope_style_without_menus)
      .in_set(state::Step::Views)
      .after(scope_overlay)
      .run_if(eng::and_(eng::in_state(GameState::InGame), no_ui))
      .reads<eng::State<state::GameState>>()
      .reads<settings::Settings>()
      .writes<player::ScopeStyleOn>();
}

}  // namespace ui::scope
