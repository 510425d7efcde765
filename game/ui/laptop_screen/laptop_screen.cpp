/*
 * Draws the airstrike laptop's screen as a small UI tree rendered into an image, and lets the
 * local player steer a cursor over its map to call a strike or cancel. In a match,
 * laptop_cursor_update moves the cursor, then laptop_screen_update sets the screen-on flag and
 * builds or refreshes the nodes, then laptop_target_pick turns button presses into a strike call.
 * They share the LaptopCursor resource and the flag: the cursor step runs first and so follows the
 * flag left by the frame before, while the pick follows the current one. Nodes are built when the
 * laptop is first held and then reused.
 */
#include "game/ui/laptop_screen/laptop_screen.hpp"
#include "game/state/phase.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/core/app.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/log.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/input/input.hpp"
#include "engine/render/image.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/ui/draw.hpp"
#include "engine/ui/images.hpp"
#include "engine/ui/node.hpp"
#include "game/combat/dead.hpp"
#include "game/combat/match_rules.hpp"
#include "game/combat/pawn.hpp"
#include "game/killstreaks/hands.hpp"
#include "game/killstreaks/killstreaks.hpp"
#include "game/killstreaks/laptop_screen_state.hpp"
#include "game/killstreaks/order_set.hpp"
#include "game/movement/mover.hpp"
#include "game/player/aim.hpp"
#include "game/player/local_player.hpp"
#include "game/settings/settings.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/state/game_state.hpp"
#include "game/state/modal.hpp"
#include "game/tune/store.hpp"
#include "game/ui/hud/airstrike_map.hpp"
#include "game/ui/hud/hud_state.hpp"
#include "game/ui/hud/tunables.hpp"
#include "game/ui/hud/update.hpp"
#include "game/ui/laptop_screen/tunables.hpp"
#include "game/ui/order_set.hpp"
#include "game/ui/record_set.hpp"
#include "game/ui/ui.hpp"

namespace ui::laptop_screen {

namespace {

constexpr float kSelectorInches = 540;
// Size of the team-mate marker pool. update_built stops collecting pawns at this number, so a
// thirteenth living team-mate gets no marker.
constexpr std::uint32_t kFriendlyMarkers = 12;

// The NaN test has to come first: std::clamp compares with < and would hand a NaN straight back.
float unit(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }

// Colours are given as the screen shows them (sRGB); the UI nodes take linear ones.
glm::vec4 screen_colour(float r, float g, float b, float a) { return eng::srgb_to_linear(glm::vec4(r, g, b, a)); }

// Read only while the screen is being built, so a changed tunable shows up at the next build and
// not on nodes that already exist.
glm::vec4 accent() {
  return screen_colour(tune::get(ui::hud::tunable::kAirstrikeMapAccentRed), tune::get(ui::hud::tunable::kAirstrikeMapAccentGreen),
                       tune::get(ui::hud::tunable::kAirstrikeMapAccentBlue), 1.0f);
}

// A width or height left out keeps the node's default, which the text nodes rely on.
eng::Node absolute(float left, float top, std::optional<float> width, std::optional<float> height) {
  eng::Node n;
  n.position_type = eng::PositionType::Absolute;
  n.left = eng::Val::px(left);
  n.top = eng::Val::px(top);
  if (width) n.width = eng::Val::px(*width);
  if (height) n.height = eng::Val::px(*height);
  return n;
}

// Shown means Inherited, not forced visible, so hiding the root is enough to hide the whole tree
// whatever state its children were left in.
void set_visible(eng::World& world, eng::Entity e, bool shown) {
  world.set_if_changed(e, shown ? eng::Visibility::Inherited : eng::Visibility::Hidden);
}

// The nodes of the built screen, kept between frames.
struct LaptopScreenNodes {
  // Has to be set before update_built runs, which dereferences it without a test;
  // laptop_screen_update checks it first.
  std::optional<eng::Entity> camera;
  eng::Entity root, backdrop, frame, player, selector, bar_across, bar_down;
  std::vector<eng::Entity> friendly;
  // The map image last put on the backdrop and the frame; empty until the level's map material has
  // been found.
  std::optional<eng::render::ImageId> map_image;
};

// On the screen's camera entity: the screen is drawn while it is active.
struct LaptopScreenCamera {
  int order = -30;
  glm::vec4 clear{0.02f, 0.03f, 0.035f, 1.0f};
  // Follows whether the laptop is held, so nothing is drawn into the image while it is put away.
  bool is_active = true;
};

// An image of the menus' content by name; none without content or renderer.
std::optional<eng::render::ImageId> ui_image(eng::World& world, std::string_view name) {
  const auto* record = world.try_resource<assets::ContentRecord>();
  auto* caches = world.try_resource_mut<UiImageCaches>();
  if (!record || !record->content || !caches || name.empty()) return std::nullopt;
  const auto add = image_adder(world);
  const auto found = assets::ui_assets_load(*record->content, caches->cache, name, add);
  if (!found) return std::nullopt;
  return found->image;
}

// The fallback is looked up only when the first name gives nothing. The result can still be empty,
// and laptop_marker_place then keeps the image the marker already has.
std::optional<eng::render::ImageId> ui_image_or(eng::World& world, std::string_view name, std::string_view fallback) {
  if (auto img = ui_image(world, name)) return img;
  return ui_image(world, fallback);
}

// Only queues spawns and returns their ids; positions, map and icons are filled in by update_built
// from the next call on. Children go from back to front: backdrop, framed map, hints, team-mates,
// player, ring and cursor bars.
LaptopScreenNodes build_screen(eng::World& world, const killstreaks::laptop_screen::LaptopImage& image) {
  LaptopScreenNodes s;
  auto commands = world.commands();
  const glm::vec4 background = screen_colour(0.02f, 0.03f, 0.035f, 1.0f);
  // The camera is not a child of the root, so tearing the screen down has to despawn the two
  // separately.
  s.camera = commands.spawn(LaptopScreenCamera{}, eng::Name{"laptop screen camera"}).id();
  eng::Node root;
  root.width = eng::Val::px(killstreaks::laptop_screen::kScreenWidth);
  root.height = eng::Val::px(killstreaks::laptop_screen::kScreenHeight);
  s.root = commands
               .spawn(root, eng::BackgroundColor{background},
                      eng::UiTargetImage{image.image, {static_cast<std::uint32_t>(killstreaks::laptop_screen::kScreenWidth),
                                                       static_cast<std::uint32_t>(killstreaks::laptop_screen::kScreenHeight)}},
                      eng::Name{"laptop screen"})
               .id();
  // Parents each node to s.root, so it can be used only after the root has its id.
  const auto child = [&](auto&&... components) {
    return commands.spawn(std::forward<decltype(components)>(components)..., eng::ChildOf{s.root}).id();
  };
  // The same map image fills the whole screen here under a dark tint, as a backdrop to the
  // untinted copy in the frame. Until the map is known both hold the transparent placeholder.
  s.backdrop = child(absolute(0, 0, killstreaks::laptop_screen::kScreenWidth, killstreaks::laptop_screen::kScreenHeight),
                     eng::ImageNode{image.placeholder, screen_colour(0.22f, 0.26f, 0.28f, 1.0f), std::nullopt});
  // Two pixels wider than the map on each side to make room for the border: the node spans x 118
  // to 522, and inside the 2 pixel borders the image covers exactly 120 to 520, the square that
  // the cursor and markers are computed in.
  eng::Node frame = absolute(kMapLeft - 2, 0, kMapSide + 4, kMapSide);
  frame.border = eng::UiRect::px(2, 2, 0, 0);
  s.frame = child(frame, eng::BorderColor{accent()}, eng::ImageNode{image.placeholder, {1, 1, 1, 1}, std::nullopt});
  const glm::vec4 hint = screen_colour(0.85f, 0.85f, 0.85f, 0.95f);
  laptop_text_spawn(s.root, commands, "AIRSTRIKE", 10, 12, 22, {1, 1, 1, 1});
  laptop_text_spawn(s.root, commands, "SELECT\nLOCATION", 10, 40, 14, accent());
  laptop_text_spawn(s.root, commands, "CLICK\ncall in", 530, 304, 14, hint);
  laptop_text_spawn(s.root, commands, "RIGHT CLICK\ncancel", 530, 348, 14, hint);
  laptop_marker_pool_spawn(0, kFriendlyMarkers, commands, s.root, image.placeholder, s.friendly);
  // The 20 x 20 size must match the side update_built passes for this marker, because
  // laptop_marker_place writes only left and top. The pool's 16 x 16 nodes are tied to the 16
  // passed there in the same way.
  s.player = child(absolute(0, 0, 20, 20), eng::ImageNode{image.placeholder, {1, 1, 1, 1}, std::nullopt});
  // The ring and the two bars start hidden, since there is no cursor yet; the ring's size is also
  // replaced whenever it is placed.
  s.selector = child(absolute(0, 0, 40, 40), eng::ImageNode{image.placeholder, {1, 1, 1, 1}, std::nullopt},
                     eng::Visibility::Hidden);
  const glm::vec4 bar = screen_colour(1, 1, 1, 0.8f);
  s.bar_across = child(absolute(0, 0, 22, 2), eng::BackgroundColor{bar}, eng::Visibility::Hidden);
  s.bar_down = child(absolute(0, 0, 2, 22), eng::BackgroundColor{bar}, eng::Visibility::Hidden);
  return s;
}

// Starts from a copy of the current node so that position type, border and other layout fields
// survive, and the write is skipped if the box has not moved.
void place_box(eng::World& world, eng::Entity e, float left, float top, float w, float h) {
  const eng::Node* n = world.get<eng::Node>(e);
  if (!n) return;
  eng::Node want = *n;
  want.left = eng::Val::px(left);
  want.top = eng::Val::px(top);
  want.width = eng::Val::px(w);
  want.height = eng::Val::px(h);
  world.set_if_changed(e, want);
}

// Changes the image alone and keeps the node's tint, which is what keeps the backdrop dark once it
// gets the map.
void set_image(eng::World& world, eng::Entity e, eng::render::ImageId image) {
  const eng::ImageNode* node = world.get<eng::ImageNode>(e);
  if (!node || node->image == image) return;
  eng::ImageNode want = *node;
  want.image = image;
  world.set_if_changed(e, want);
}

struct LocalView {
  eng::Entity entity;
  std::uint8_t team = 0;
  MarkerPawn pawn;
};

// The first local player's pawn: the one of split-screen slot 0, else (a
// pawn without a slot) the first local pawn.
std::optional<eng::Entity> local_pawn(const eng::World& world) {
  // A fallback for pawns without a slot; slot 0 wins even if it comes later in the query. A pawn
  // in another slot is passed over, so with only a slot 1 pawn the result is empty.
  std::optional<eng::Entity> first;
  for (auto [e, pawn] : world.query<const combat::Pawn>(eng::With<movement::LocalPlayer>{})) {
    if (const auto* slot = world.get<splitscreen::LocalSlot>(e)) {
      if (slot->slot == 0) return e;
    } else if (!first) {
      first = e;
    }
  }
  return first;
}

// Needs both a pawn and a transform. Missing view angles are tolerated and count as a yaw of 0.
std::optional<LocalView> local_view(const eng::World& world) {
  const auto me = local_pawn(world);
  const auto* pawn = me ? world.get<combat::Pawn>(*me) : nullptr;
  const auto* tf = me ? world.get<eng::Transform>(*me) : nullptr;
  if (!pawn || !tf) return std::nullopt;
  const auto* angles = world.get<movement::ViewAngles>(*me);
  return LocalView{*me, static_cast<std::uint8_t>(pawn->team), {tf->translation, angles ? angles->yaw : 0.0f}};
}

// False without a local pawn, without hands on it, or with no weapon in them.
bool local_holds_laptop(const eng::World& world) {
  const auto me = local_pawn(world);
  const auto* h = me ? world.get<killstreaks::hands::HardpointHands>(*me) : nullptr;
  return h && h->weapon && laptop_held(h->weapon->name, static_cast<std::uint8_t>(h->phase));
}

void update_built(eng::World& world, LaptopScreenNodes& s, bool holding) {
  // Looks at the camera read-only first and asks for write access only when the state really
  // flips, so an unchanged camera is not touched each frame.
  if (auto* cam = world.get<LaptopScreenCamera>(*s.camera); cam && cam->is_active != holding)
    world.get_mut<LaptopScreenCamera>(*s.camera)->is_active = holding;
  set_visible(world, s.root, holding);
  const auto* minimap_res = world.try_resource<hud::Minimap>();
  // With the laptop away the hidden root covers everything, so the children keep their last state
  // and are refreshed once it is held again.
  if (!holding || !minimap_res) return;
  // A copy, because the calls below change the world while these values are still in use.
  const hud::Minimap m = *minimap_res;
  // If the material cannot be found, the image already shown stays. Otherwise the two nodes are
  // rewritten only when the map differs from the last one.
  if (const auto map = ui_image(world, m.material); map && s.map_image != map) {
    set_image(world, s.backdrop, *map);
    set_image(world, s.frame, *map);
    s.map_image = map;
  }
  const float angle = hud::map_angle(m);
  const auto me = local_view(world);
  const bool ffa = combat::match_mode(world) == combat::kModeFreeForAll;
  std::vector<MarkerPawn> mates;
  // In free for all nobody counts as a team-mate, so the list stays empty and the whole pool is
  // hidden below. Dead pawns are left out by the query; view angles are optional.
  if (me && !ffa)
    for (auto [e, pawn, tf, angles] : world.query<const combat::Pawn, const eng::Transform, const movement::ViewAngles*>(
             eng::Without<movement::Dead>{})) {
      if (e == me->entity || static_cast<std::uint8_t>(pawn.team) != me->team) continue;
      mates.push_back({tf.translation, angles ? angles->yaw : 0.0f});
      // Tested after the push, so the list never grows beyond the pool. Which pawns make it in a
      // larger team depends on the query's order.
      if (mates.size() == s.friendly.size()) break;
    }
  const auto friendly = ui_image_or(world, "tarnwick_mmicon_friendly_100_100", "compassping_friendly");
  // Every marker is visited, not just those in use: with 3 team-mates, markers 0 to 2 are placed
  // and 3 to 11 get no pawn, which hides those left from an earlier frame.
  for (std::size_t i = 0; i < s.friendly.size(); ++i)
    laptop_marker_place(m, angle, world, s.friendly[i], i < mates.size() ? std::optional(mates[i]) : std::nullopt, 16,
                        friendly);
  const auto mine = ui_image_or(world, "tarnwick_mmicon_player_100_100", "compassping_player");
  laptop_marker_place(m, angle, world, s.player, me ? std::optional(me->pawn) : std::nullopt, 20, mine);

  const auto& cursor = world.resource<LaptopCursor>();
  const bool on = cursor.present != 0;
  // Both ends are inclusive because the cursor is clamped to the square and can rest exactly on x
  // 520 or y 400.
  const bool over_map =
      on && cursor.x >= kMapLeft && cursor.x <= kMapLeft + kMapSide && cursor.y >= 0 && cursor.y <= kMapSide;
  if (over_map) {
    const float half = laptop_selector_half(m);
    // Centres the ring on the cursor. With a half side of 40 and the cursor at (320, 200), the box
    // starts at (280, 160) and is 80 pixels wide and high.
    place_box(world, s.selector, cursor.x - half, cursor.y - half, 2 * half, 2 * half);
    if (const auto ring = ui_image(world, "map_artillery_selector")) set_image(world, s.selector, *ring);
  }
  set_visible(world, s.selector, over_map);
  if (on) {
    // The bars cross at the cursor: at (320, 200) the flat one covers x 309 to 331 and y 199 to
    // 201, the upright one the reverse. The offsets are half of the 22 and 2 pixel sizes.
    place_box(world, s.bar_across, cursor.x - 11, cursor.y - 1, 22, 2);
    place_box(world, s.bar_down, cursor.x - 1, cursor.y - 11, 2, 22);
  }
  set_visible(world, s.bar_across, on);
  set_visible(world, s.bar_down, on);
}

bool menus_state_exists(const eng::World& world) { return ui_records_present(world); }

// Runs on leaving the match. The system that normally updates the flag runs only in a match, so it
// could not lower it afterwards.
void laptop_screen_off(eng::World& world) { player::laptop_screen::set_laptop_screen_on(world, false); }

}  // namespace

bool laptop_held(std::string_view item, std::uint8_t phase) {
  return (item == "airstrike_mp" || item == "briefcase_bomb_mp") && phase <= 4;
}

// Stricter than what shows the screen: a held laptop without an open selection is still drawn, but
// has no cursor and takes no click.
bool laptop_can_pick(const LaptopFacts& f) { return f.held && f.selecting_local && f.minimap && f.image; }

glm::vec2 laptop_cursor_step(std::optional<glm::vec2> stored, const CursorStep& s) {
  // The centre, (320, 200), is also the middle of the map square, since 120 + 400 / 2 is 320.
  glm::vec2 at = stored.value_or(glm::vec2(killstreaks::laptop_screen::kScreenWidth / 2, killstreaks::laptop_screen::kScreenHeight / 2));
  // Mouse motion is already a distance for this frame, so it is not multiplied by dt. A motion of
  // 30 at scale 0.5 and sensitivity 1 moves the cursor 15 pixels.
  if (s.mouse_on) at += s.mouse * s.mouse_scale * s.sensitivity;
  // The stick is a speed and does need dt: full tilt at scale 1 gives 400 pixels a second, or 6.4
  // in a 16 ms frame. Its y is negated because stick up is positive while screen y grows
  // downwards.
  at += glm::vec2(s.stick.x, -s.stick.y) * s.stick_scale * 400.0f * s.dt;
  // A motion that is not a number leaves the cursor where it was.
  if (!std::isfinite(at.x) || !std::isfinite(at.y)) at = stored.value_or(glm::vec2(killstreaks::laptop_screen::kScreenWidth / 2, killstreaks::laptop_screen::kScreenHeight / 2));
  return {std::clamp(at.x, kMapLeft, kMapLeft + kMapSide), std::clamp(at.y, 0.0f, kMapSide)};
}

// Takes the map's left edge off x only, as the square starts at y 0: (320, 200) gives (0.5, 0.5)
// and (120, 400) gives (0, 1).
glm::vec2 laptop_pick_fraction(glm::vec2 cursor) {
  return {unit((cursor.x - kMapLeft) / kMapSide), unit(cursor.y / kMapSide)};
}

PickAction laptop_pick_action(const PickButtons& b) {
  if (b.mouse_right || b.pad_east) return PickAction::Cancel;
  if (b.mouse_left || b.pad_south || b.pad_right_trigger) return PickAction::Select;
  return PickAction::None;
}

// For a map fraction of (0.25, 0.5) and a side of 20, left is 120 + 100 - 10 = 210 and top is 200
// - 10 = 190. Nothing is clamped here, and a result that is not finite is left for
// laptop_marker_place to hide.
glm::vec2 laptop_marker_offset(const hud::Minimap& m, glm::vec3 metres, float side) {
  const glm::vec2 f = hud::map_fraction(m, metres);
  return {kMapLeft + kMapSide * f.x - side / 2, kMapSide * f.y - side / 2};
}

float laptop_selector_half(const hud::Minimap& m) {
  // The lower bound keeps a zero or negative map size out of the division. std::max lets a NaN in
  // its first argument through, which is why the next line still tests for finite.
  const float extent = std::max(m.size[0], 1.0f);
  // Scales inches to pixels by the map's extent: a map 5400 inches across gives 540 * 400 / 5400 =
  // 40 pixels.
  return kSelectorInches * kMapSide / (std::isfinite(extent) ? extent : 1.0f);
}

eng::Entity laptop_text_spawn(eng::Entity parent, eng::Commands& commands, std::string_view text, float left, float top,
                              float size, glm::vec4 colour) {
  return commands
      .spawn(absolute(left, top, std::nullopt, std::nullopt), eng::Text{std::string(text)},
             eng::TextFont{eng::FontId{}, size}, eng::TextColor{colour}, eng::ChildOf{parent})
      .id();
}

void laptop_marker_pool_spawn(std::uint32_t first, std::uint32_t last, eng::Commands& commands, eng::Entity parent,
                              eng::render::ImageId placeholder, std::vector<eng::Entity>& out) {
  // Appends to the list without clearing it; an empty range adds nothing.
  for (std::uint32_t i = first; i < last; ++i)
    out.push_back(commands
                      .spawn(absolute(0, 0, 16, 16), eng::ImageNode{placeholder, {1, 1, 1, 1}, std::nullopt},
                             eng::ChildOf{parent})
                      .id());
}

void laptop_marker_place(const hud::Minimap& m, float map_angle, eng::World& world, eng::Entity marker,
                         std::optional<MarkerPawn> pawn, float side, std::optional<eng::render::ImageId> image) {
  const eng::Node* node = world.get<eng::Node>(marker);
  if (!node) return;
  if (!pawn) {
    set_visible(world, marker, false);
    return;
  }
  const glm::vec2 at = laptop_marker_offset(m, pawn->position, side);
  // A position that does not map to a finite point hides the marker instead of feeding NaN or
  // infinity into the layout.
  if (!std::isfinite(at.x) || !std::isfinite(at.y)) {
    set_visible(world, marker, false);
    return;
  }
  eng::Node want = *node;
  want.left = eng::Val::px(at.x);
  want.top = eng::Val::px(at.y);
  world.set_if_changed(marker, want);
  // A marker without a UiTransform is still placed and shown, just not turned.
  if (const auto* turn = world.get<eng::UiTransform>(marker)) {
    eng::UiTransform t = *turn;
    t.rotation = hud::map_icon_turn(map_angle, pawn->yaw);
    world.set_if_changed(marker, t);
  }
  // Without an image the marker keeps its last one, at first the transparent placeholder.
  if (image) set_image(world, marker, *image);
  set_visible(world, marker, true);
}

void laptop_cursor_update(eng::World& world) {
  auto& cursor = world.resource_mut<LaptopCursor>();
  if (!player::laptop_screen::laptop_screen_on(world)) {
    // Dropping the stored position makes the next opening start from the centre. The test avoids
    // rewriting an already empty cursor every frame.
    if (cursor.present != 0) cursor = LaptopCursor{};
    return;
  }
  CursorStep step;
  step.dt = world.resource<eng::Time>().delta_secs();
  if (const auto* motion = world.try_resource<eng::AccumulatedMouseMotion>()) step.mouse = motion->delta;
  if (const auto me = local_pawn(world))
    if (const auto* input = world.get<splitscreen::PlayerInput>(*me)) {
      // The mouse moves the cursor only if this player uses keyboard and mouse, so a pad player's
      // cursor ignores it. Without a PlayerInput neither mouse nor stick has an effect.
      step.mouse_on = input->device == splitscreen::kKeyboardMouse;
      step.stick = input->look;
    }
  step.mouse_scale = tune::get(tunable::kLaptopMouse);
  step.stick_scale = tune::get(tunable::kLaptopStick);
  step.sensitivity = settings::settings_of(world).mouse_sensitivity;
  // On the first frame after the flag goes up there is no stored position, and the step begins at
  // the centre.
  const std::optional<glm::vec2> stored =
      cursor.present != 0 ? std::optional(glm::vec2(cursor.x, cursor.y)) : std::nullopt;
  const glm::vec2 at = laptop_cursor_step(stored, step);
  cursor = LaptopCursor{1, at.x, at.y};
}

void laptop_screen_update(eng::World& world) {
  // Kept by the world for this system between calls, and empty until the laptop is first held.
  auto& built = world.local<std::optional<LaptopScreenNodes>>();
  const bool holding = local_holds_laptop(world);
  const auto* selecting = world.try_resource<killstreaks::airstrike::Selecting>();
  const auto me = local_pawn(world);
  const auto* image = world.try_resource<killstreaks::laptop_screen::LaptopImage>();
  LaptopFacts facts;
  facts.held = holding;
  // A selection opened by another pawn, such as a second split-screen player's, does not switch
  // this screen on.
  facts.selecting_local = selecting && me && selecting->pawn == *me;
  facts.minimap = world.try_resource<hud::Minimap>() != nullptr;
  facts.image = image != nullptr;
  // Written on every run and before the early returns, so the flag also drops when the laptop is
  // lowered or the image is absent.
  player::laptop_screen::set_laptop_screen_on(world, laptop_can_pick(facts));
  if (!image) return;
  if (built && (!built->camera || !world.is_alive(*built->camera) || !world.is_alive(built->root))) {
    // The match's entities were cleared (or the screen closed): build it again when the laptop is held.
    if (world.is_alive(built->root)) world.commands().despawn(built->root);
    // Root and camera are tested one by one, since either may have outlived the other.
    if (built->camera && world.is_alive(*built->camera)) world.commands().despawn(*built->camera);
    built.reset();
  }
  if (built) {
    update_built(world, *built, holding);
    return;
  }
  // Reached also right after the reset above, so a laptop still in the hands is rebuilt in the
  // same call.
  if (!holding) return;
  built = build_screen(world, *image);
  eng::log::info("laptop screen: built");
}

void laptop_target_pick(eng::World& world) {
  const auto& cursor = world.resource<LaptopCursor>();
  const auto* minimap = world.try_resource<hud::Minimap>();
  const auto* selecting = world.try_resource<killstreaks::airstrike::Selecting>();
  if (cursor.present == 0 || !minimap || !player::laptop_screen::laptop_screen_on(world) || !selecting) return;
  // Copied out now, because the strike call below gets the world for writing while selecting
  // points into it.
  const eng::Entity pawn = selecting->pawn;
  PickButtons b;
  if (const auto* mouse = world.try_resource<eng::ButtonInput<eng::MouseButton>>()) {
    b.mouse_left = mouse->just_pressed(eng::MouseButton::left());
    b.mouse_right = mouse->just_pressed(eng::MouseButton::right());
  }
  // Under a modal dialog the pad's buttons are not the pick's (the mouse's are wiped).
  const auto* input = world.get<splitscreen::PlayerInput>(pawn);
  if (input && input->pad_entity && !state::modal_held(world))
    if (const auto* pad = world.get<eng::Gamepad>(*input->pad_entity)) {
      b.pad_south = pad->buttons.just_pressed(eng::GamepadButton::South);
      b.pad_east = pad->buttons.just_pressed(eng::GamepadButton::East);
      b.pad_right_trigger = pad->buttons.just_pressed(eng::GamepadButton::RightTrigger2);
    }
  // The streak harness's simulated click counts as a left click.
  if (auto* click = world.try_resource_mut<killstreaks::laptop_screen::ScriptedClick>(); click && click->clicked) {
    b.mouse_left = true;
    // Used up here whatever comes of it, so one scripted click cannot count again next frame.
    click->clicked = false;
  }
  const PickAction action = laptop_pick_action(b);
  if (action == PickAction::None) return;
  // Cancel skips the call through the short circuit and goes on to close the selection. A select
  // that airstrike_call_at turns down returns here, leaving the selection open for another try.
  if (action == PickAction::Select &&
      !hud::airstrike_call_at(world, pawn, *minimap, laptop_pick_fraction({cursor.x, cursor.y})))
    return;
  // Closing the laptop screen ends the selection; the flag clears next frame.
  world.commands().remove_resource<killstreaks::airstrike::Selecting>();
}

void laptop_screen_register(eng::App& app) {
  auto& world = app.world();
  // An image resource that already exists is kept. Without render assets or UI images none is
  // made, and laptop_screen_update then leaves the flag down and builds nothing.
  if (!world.try_resource<killstreaks::laptop_screen::LaptopImage>())
    if (auto* assets = world.try_resource_mut<eng::RenderAssets>())
      if (auto* images = world.try_resource_mut<eng::UiImages>()) {
        // Only an app that draws UI trees into images gets the screen.
        killstreaks::laptop_screen::LaptopImage img;
        img.image = images->add_render_target(*assets, "tarnwick_laptop_screen",
                                              {static_cast<std::uint32_t>(killstreaks::laptop_screen::kScreenWidth), static_cast<std::uint32_t>(killstreaks::laptop_screen::kScreenHeight)});
        // A single fully transparent pixel, so nodes still waiting for their real picture show
        // nothing.
        img.placeholder = assets->add_image(eng::Image::solid(1, 1, {0, 0, 0, 0}));
        world.insert_resource(img);
      }
  // Set up even without a renderer, because the systems fetch the cursor without checking that it
  // exists.
  app.init_resource<LaptopCursor>();
  app.init_resource<player::laptop_screen::LaptopScreenOn>();
  const auto in_match = eng::and_(eng::in_state(GameState::InGame), menus_state_exists);
  app.add_systems(eng::Update, laptop_cursor_update)
      .in_set(state::Step::Streaks)
      .after(killstreaks::hands::HandsOrder::AdvanceHardpointHands)
      .run_if(in_match)
      .reads<player::laptop_screen::LaptopScreenOn, settings::Settings>()
      .reads<combat::Pawn, eng::State<state::GameState>, splitscreen::LocalSlot>()
      .writes<ui::laptop_screen::LaptopCursor>();
  // The kill streaks' cursor reads the screen of the frame before.
  app.add_systems(eng::Update, laptop_screen_update)
      .in_set(state::Step::Streaks)
      .after(laptop_cursor_update)
      .after(killstreaks::KillstreaksOrder::AirstrikeCursor)
      .after(killstreaks::hands::HandsOrder::AdvanceHardpointHands)
      .run_if(in_match)
      .writes<player::laptop_screen::LaptopScreenOn>()
      .reads<combat::MatchRules>()
      .reads<combat::Pawn, eng::State<state::GameState>, killstreaks::airstrike::Selecting,
             killstreaks::hands::HardpointHands, splitscreen::LocalSlot, ui::assets::ContentRecord, ui::hud::Minimap,
             killstreaks::laptop_screen::LaptopImage>();
  // Has to follow laptop_screen_update, so that a press is judged by this frame's flag and a
  // laptop just lowered no longer picks.
  app.add_systems(eng::Update, laptop_target_pick)
      .in_set(state::Step::Streaks)
      .after(laptop_screen_update)
      .run_if(in_match)
      .reads<player::laptop_screen::LaptopScreenOn>()
      .reads<eng::State<state::GameState>, killstreaks::airstrike::Selecting, ui::hud::Minimap,
             ui::laptop_screen::LaptopCursor, state::ModalDialog>()
      .in_set(ui::laptop_screen::LaptopScreenOrder::LaptopTargetPick);
  // Leaving the match puts the laptop away: nothing keeps the flag up.
  app.add_systems(eng::OnExit(GameState::InGame), laptop_screen_off).writes<player::laptop_screen::LaptopScreenOn>();
}

}  // namespace ui::laptop_screen
