/*
 * Lets someone watch a bot match through a followed bot's eyes, from over its shoulder or from a
 * free-flying camera. Registration decides whether to spectate at all, and adds the Spectator
 * resource and the systems only then. In Update the control system turns input into Spectator
 * state, and the overlay systems turn that state into text and hide the empty boxes. In PostUpdate
 * the placement system writes the camera's transform from the same state. So input never moves the
 * camera directly, and the free position and angles live in Spectator, not in the camera.
 */
#include "game/bots/spectate.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "base/env.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/input/input.hpp"
#include "engine/physics/plugin.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/ui/draw.hpp"
#include "engine/ui/node.hpp"
#include "engine/window/window.hpp"
#include "game/atmos/order_set.hpp"
#include "game/bodycam/overlay_set.hpp"
#include "game/bots/bot.hpp"
#include "game/collision/layers.hpp"
#include "game/combat/dead.hpp"
#include "game/combat/pawn.hpp"
#include "game/fire/order_set.hpp"
#include "game/fixture_lights/lamps_set.hpp"
#include "game/hint_font/hint_font.hpp"
#include "game/killcam/order_set.hpp"
#include "game/match/roster.hpp"
#include "game/match/records/match_state.hpp"
#include "game/model_lighting/model_lighting.hpp"
#include "game/movement/mover.hpp"
#include "game/ocean/ocean.hpp"
#include "game/player/camera.hpp"
#include "game/player/main_camera.hpp"
#include "game/player/order_set.hpp"
#include "game/scope3d/order_set.hpp"
#include "game/state/game_state.hpp"
#include "game/state/match_config.hpp"
#include "game/state/phase.hpp"
#include "game/gunmodel/held.hpp"
#include "game/thirdperson/records/body.hpp"
#include "game/photo/photo.hpp"
#include "game/weather/order_set.hpp"
#include "game/world/records.hpp"
#include "game/scope3d/scope3d.hpp"
#include "game/scope3d/scope3d_set.hpp"

namespace bots::spectate {
namespace {

constexpr float kInch = 0.0254f;
// 89 degrees in radians. Stopping short of straight up or down keeps the free view from tipping
// over backwards.
constexpr float kMaxPitch = 1.553343f;
// Right, up and back from the eye in view space, where -Z is forward, so the positive Z puts the
// camera behind. The length is about 82.2 inches, or 2.09 m.
const glm::vec3 kShoulder{16 * kInch, 10 * kInch, 80 * kInch};

// The list comes in query order. It has to go through sort_bots before step_bot can walk it in a
// steady order.
std::vector<BotEntry> bot_list(const eng::World& world) {
  std::vector<BotEntry> out;
  for (auto [e, bot, pawn] : world.query<const Bot, const combat::Pawn>())
    out.push_back({pawn.name, static_cast<std::uint8_t>(pawn.team), e, role_name(bot.role)});
  return out;
}

bool is_bot(const eng::World& world, eng::Entity e) { return world.is_alive(e) && world.has<Bot>(e); }

// The first main camera that isn't itself a bot, or none, so callers must cope with a world
// without one.
std::optional<eng::Entity> main_camera(const eng::World& world) {
  for (auto [e] : world.query<>(eng::With<player::MainCamera>{}, eng::Without<Bot>{})) return e;
  return std::nullopt;
}

// Writes only when the value differs or is missing, since the callers ask for the same state each
// frame. The insert goes through commands because some callers are in the middle of a query loop.
void set_visibility(eng::World& world, eng::Entity e, eng::Visibility v) {
  if (!world.is_alive(e)) return;
  if (const auto* now = world.get<eng::Visibility>(e); !now || *now != v) world.commands().insert(e, v);
}

// Updates the Spectator from this frame's input and leaves the camera itself to
// spectate_place_camera. The order matters: start position, pending follow request, clicks, keys,
// and flying last, which is reached only when no bot is followed.
void spectate_camera_control(eng::World& world) {
  auto& s = world.resource_mut<Spectator>();
  // Done once, on the first run. Without map info the list of points is empty and the start is
  // taken from the world's origin.
  if (!s.free_ready) {
    std::vector<glm::vec3> points;
    if (const auto* info = world.try_resource<world::MapInfo>())
      for (const auto& p : info->spawn_points) points.push_back(p.position);
    s.free_position = free_camera_start(points);
    // 35 degrees downwards. The start lies 17.78 m above and 22.86 m behind the mean spawn point,
    // a slope of about 38 degrees, so with a yaw of 0 the view falls close to that point.
    s.pitch = -0.61086524f;
    s.free_ready = true;
  }
  std::vector<BotEntry> bots = bot_list(world);
  // The request waits until there are bots, then is used once, so later clicks aren't overruled by
  // it. It is resolved before the sort, so a tie, or a request that matches nobody, takes the
  // first bot in query order.
  if (s.follow_request && !bots.empty()) {
    s.followed = resolve_follow(*s.follow_request, bots);
    s.follow_request.reset();
  }
  sort_bots(bots);

  bool grabbed = false;
  if (const std::optional<eng::CursorOptions> cursor = eng::requested_cursor(world))
    grabbed = cursor->grab_mode != eng::CursorGrabMode::None;
  // Remembers last frame's grab. A click counts only if the cursor was already grabbed then, so
  // the click that grabs it doesn't also change the bot.
  bool& was_grabbed = world.local<bool>();
  const auto* mouse = world.try_resource<eng::ButtonInput<eng::MouseButton>>();
  if (grabbed && was_grabbed && mouse && !bots.empty()) {
    if (mouse->just_pressed(eng::MouseButton::left())) s.followed = step_bot(bots, s.followed, true);
    else if (mouse->just_pressed(eng::MouseButton::right())) s.followed = step_bot(bots, s.followed, false);
  }
  was_grabbed = grabbed;

  const auto* keys = world.try_resource<eng::ButtonInput<eng::KeyCode>>();
  const auto just = [&](eng::KeyCode k) { return keys && keys->just_pressed(k); };
  const auto held = [&](eng::KeyCode k) { return keys && keys->pressed(k) ? 1.0f : 0.0f; };
  if (just(eng::KeyCode::KeyV)) s.third_person = !s.third_person;
  // Leaves the bot with the free camera exactly where the view is now, shoulder offset included,
  // so the picture doesn't jump. Without a main camera there is no place to take over, and the bot
  // stays followed.
  if (just(eng::KeyCode::KeyF) && s.followed)
    if (const auto cam = main_camera(world))
      if (const auto* tf = world.get<eng::Transform>(*cam)) {
        s.free_position = tf->translation;
        const glm::vec3 f = tf->rotation * glm::vec3(0, 0, -1);
        // The reverse of view_rotation: a yaw of 90 degrees turns forward into (-1, 0, 0), and
        // atan2(1, 0) gives 90 degrees back.
        s.yaw = std::atan2(-f.x, -f.z);
        // Rounding can leave f.y slightly beyond 1, for which asin returns NaN. The clamp prevents
        // that.
        s.pitch = std::asin(std::clamp(f.y, -1.0f, 1.0f));
        s.free_ready = true;
        s.followed.reset();
      }
  // While the followed bot exists, dead or alive, flying and mouse look are skipped. If it is
  // gone, the free camera takes over from its last stored position, not from where the bot was.
  if (s.followed) {
    if (is_bot(world, *s.followed)) return;
    s.followed.reset();
  }
  if (grabbed)
    if (const auto* motion = world.try_resource<eng::AccumulatedMouseMotion>()) {
      // Mouse motion is already a distance for the frame, so it isn't scaled by frame time. 100
      // units turn the view 0.22 rad, about 12.6 degrees. The minus sign is needed because a
      // positive yaw turns left.
      s.yaw -= 0.0022f * motion->delta.x;
      s.pitch = std::clamp(s.pitch - 0.0022f * motion->delta.y, -kMaxPitch, kMaxPitch);
    }
  if (const auto* wheel = world.try_resource<eng::AccumulatedMouseScroll>())
    s.fly_speed = fly_speed_after_wheel(s.fly_speed, wheel->delta.y);
  const glm::quat rot = view_rotation(s.yaw, s.pitch);
  const float forward = held(eng::KeyCode::KeyW) - held(eng::KeyCode::KeyS);
  const float side = held(eng::KeyCode::KeyD) - held(eng::KeyCode::KeyA);
  // Ctrl and C both mean down. Taking the larger keeps the two together from counting double.
  const float up = held(eng::KeyCode::Space) - std::max(held(eng::KeyCode::ControlLeft), held(eng::KeyCode::KeyC));
  // Forward and sideways follow the view, so looking down and pressing W descends. Up and down use
  // the world's axis whatever the pitch.
  glm::vec3 dir = rot * glm::vec3(1, 0, 0) * side + rot * glm::vec3(0, 0, -1) * forward + glm::vec3(0, 1, 0) * up;
  // Keeps diagonal flight at the same speed as straight flight. With no keys, or opposite ones,
  // the length is 0, and normalising that would give NaN.
  if (glm::length(dir) > 0) dir = glm::normalize(dir);
  const float boost = held(eng::KeyCode::ShiftLeft) > 0 ? 3.0f : 1.0f;
  s.free_position += dir * s.fly_speed * boost * world.resource<eng::Time>().delta_secs();
}

// Puts the main camera at the followed bot or at the free position, and hides whatever would block
// the view. It depends on the state left by spectate_camera_control and has to run after anything
// else that moves the camera, or its placement would be overwritten.
void spectate_place_camera(eng::World& world) {
  for (auto [e] : world.query<>(eng::With<gunmodel::HeldRoot>{})) set_visibility(world, e, eng::Visibility::Hidden);
  auto& s = world.resource_mut<Spectator>();
  const auto cam = main_camera(world);
  // Undoes the one body this function has hidden. The body is remembered in Spectator because by
  // the time it must be shown again, the bot may no longer be the followed one.
  const auto show_hidden = [&] {
    if (s.hidden_body) set_visibility(world, *s.hidden_body, eng::Visibility::Inherited);
    s.hidden_body.reset();
  };
  if (s.followed && is_bot(world, *s.followed)) {
    const eng::Entity bot = *s.followed;
    const auto* tf = world.get<eng::Transform>(bot);
    const auto* mover = world.get<movement::Mover>(bot);
    const auto* view = world.get<movement::ViewAngles>(bot);
    // A dead bot is seen from 0.2032 m above its position, close to the ground. A bot without a
    // Mover gets 1.524 m in place of its own eye height.
    const float eye_height = world.has<movement::Dead>(bot) ? 0.2032f : (mover ? mover->eye_height : 1.524f);
    const glm::vec3 eye = (tf ? tf->translation : glm::vec3(0)) + glm::vec3(0, eye_height, 0);
    const glm::quat rot = view_rotation(view ? view->yaw : 0, view ? view->pitch : 0);
    const auto* body = world.get<thirdperson::Body>(bot);
    if (!s.third_person && body) {
      // On a step from one bot to the next in first person, the previous body must come back
      // before the new one overwrites hidden_body, or it would stay invisible.
      if (s.hidden_body && *s.hidden_body != body->root) show_hidden();
      set_visibility(world, body->root, eng::Visibility::Hidden);
      s.hidden_body = body->root;
    } else {
      show_hidden();
    }
    // Checked only after the bodies are dealt with, so their visibility is kept right even while
    // there is no camera.
    if (!cam) return;
    glm::vec3 at = eye;
    if (s.third_person) {
      const glm::vec3 offset = rot * kShoulder;
      const float len = glm::length(offset);
      // The ray runs from the eye to the shoulder point and looks only at the world layers, so
      // walls pull the camera in. The direction is divided by its length because the distance is
      // passed separately.
      std::optional<float> hit;
      if (const auto h = world.resource<eng::physics::SpatialQuery>().cast_ray(
              {eye, offset / len, len, true}, eng::physics::QueryFilter::layers(collision::kMaskWorld)))
        hit = h->distance;
      at = eye + offset / len * shoulder_distance(hit, len);
    }
    if (auto* ctf = world.get_mut<eng::Transform>(*cam)) {
      ctf->translation = at;
      ctf->rotation = rot;
    }
    return;
  }
  // Back on the free camera, the body hidden for first person has to be shown again before the
  // view is placed.
  show_hidden();
  if (cam && s.free_ready)
    if (auto* ctf = world.get_mut<eng::Transform>(*cam)) {
      ctf->translation = s.free_position;
      ctf->rotation = view_rotation(s.yaw, s.pitch);
    }
}

// Builds one text box at the left edge, measured from the top or the bottom of the screen. The
// marker type is how the text and visibility systems find it again. It starts hidden with no text
// and goes away when the game state is left.
template <class Marker>
eng::Entity spawn_box(eng::World& world, float size, bool top, float vertical) {
  eng::Node node;
  node.position_type = eng::PositionType::Absolute;
  node.left = eng::Val::px(16);
  (top ? node.top : node.bottom) = eng::Val::px(vertical);
  node.padding = eng::UiRect::px(12, 12, 8, 8);
  node.border = eng::UiRect::px(3, 0, 0, 0);
  return world
      .spawn(std::move(node), eng::Text{std::string()}, hint_font::hint_text_font(world, size),
             eng::TextColor{eng::srgb_to_linear({236 / 255.0f, 234 / 255.0f, 226 / 255.0f, 1})},
             eng::TextShadow{{4, 4}, {0, 0, 0, 0.75f}},
             eng::BackgroundColor{eng::srgb_to_linear({11 / 255.0f, 14 / 255.0f, 15 / 255.0f, 0.72f})},
             eng::BorderColor{eng::srgb_to_linear({115 / 255.0f, 217 / 255.0f, 89 / 255.0f, 1})},
             eng::GlobalZIndex{1200}, eng::Visibility::Hidden, Marker{}, eng::DespawnOnExit{GameState::InGame});
}

void spectate_spawn_overlays(eng::World& world) {
  spawn_box<Overlay>(world, 17, false, 14);
  spawn_box<MatchOverlay>(world, 19, true, 12);
}

// Collects the boxes whose text differs and writes them after the query has ended. A box that
// already has the right text isn't touched, so an unchanged overlay causes no write.
template <class Marker>
void set_text(eng::World& world, const std::string& text) {
  std::vector<eng::Entity> boxes;
  for (auto [e, t] : world.query<const eng::Text>(eng::With<Marker>{}))
    if (t.text != text) boxes.push_back(e);
  for (eng::Entity e : boxes)
    if (auto* t = world.get_mut<eng::Text>(e)) t->text = text;
}

void spectate_overlay_text(eng::World& world) {
  // Photo mode shows no overlay. Emptying the texts is enough, as spectate_hide_empty_overlay
  // hides a box without text.
  if (photo::photo_mode_enabled(world)) {
    set_text<MatchOverlay>(world, "");
    set_text<Overlay>(world, "");
    return;
  }
  const float now = world.resource<eng::Time>().elapsed_secs();
  std::optional<std::string> score;
  // Without a match there is no score line, but the recent kills are still shown. The time left
  // stops at 0 when the match runs over its limit.
  if (const auto* m = world.try_resource<match::MatchState>())
    score = fmt::format("Marines {}   OpFor {}   (to {}){}", m->allies_score, m->axis_score, m->score_limit,
                        time_left_text(std::max(m->time_limit - (now - m->start_time), 0.0f)));
  const std::span<const combat::KillFeedEntry> feed = world.resource<combat::KillFeed>().entries;
  set_text<MatchOverlay>(world, match_box_text(score, feed, now));

  const auto& s = world.resource<Spectator>();
  // Stays empty in free flight, which makes camera_box_text print the flying help and not a bot's
  // status.
  std::optional<FollowedFacts> facts;
  if (s.followed && is_bot(world, *s.followed)) {
    const eng::Entity b = *s.followed;
    const auto* pawn = world.get<combat::Pawn>(b);
    const auto* bot = world.get<Bot>(b);
    const auto* health = world.get<combat::Health>(b);
    facts = FollowedFacts{pawn ? pawn->name : std::string(), team_debug_name(pawn ? static_cast<std::uint8_t>(pawn->team) : 0),
                          role_name(bot->role), behaviour_name(bot->behaviour), world.has<movement::Dead>(b),
                          health ? health->hp : 0.0f};
  }
  set_text<Overlay>(world, camera_box_text(facts, s.third_person, s.fly_speed));
}

// Takes visibility from the text alone, so whoever fills or empties a box needn't show or hide it
// as well.
void spectate_hide_empty_overlay(eng::World& world) {
  for (auto [e, t] : world.query<const eng::Text>(eng::With<Overlay>{}))
    set_visibility(world, e, t.text.empty() ? eng::Visibility::Hidden : eng::Visibility::Inherited);
  for (auto [e, t] : world.query<const eng::Text>(eng::With<MatchOverlay>{}))
    set_visibility(world, e, t.text.empty() ? eng::Visibility::Hidden : eng::Visibility::Inherited);
}

}  // namespace

// The result has two levels. Empty outside means no spectating at all, empty inside means
// spectating with the free camera, and a string is the bot to follow. The option wins over the
// environment: option "alpha" with environment "free" gives "alpha". Photo mode with neither of
// them gives the free camera.
std::optional<std::optional<std::string>> spectate_choice(std::optional<std::string_view> option,
                                                          std::optional<std::string_view> env, bool photo) {
  std::optional<std::string_view> choice = option ? option : env;
  if (!choice && !photo) return std::nullopt;
  if (!choice || choice->empty() || base::iequals(*choice, "free")) return std::optional<std::string>();
  return std::optional<std::string>(std::string(*choice));
}

// Team first, then name, so stepping goes through one side before the other. The stable sort keeps
// bots with the same team and name in their earlier order.
void sort_bots(std::vector<BotEntry>& bots) {
  std::stable_sort(bots.begin(), bots.end(), [](const BotEntry& a, const BotEntry& b) {
    return a.team != b.team ? a.team < b.team : a.name < b.name;
  });
}

// A name match on any bot wins over a role match, whatever their order, and both ignore case. A
// request that fits nothing still gives the first bot, so the result is empty only when there are
// no bots.
std::optional<eng::Entity> resolve_follow(std::string_view request, std::span<const BotEntry> bots) {
  if (bots.empty()) return std::nullopt;
  for (const BotEntry& b : bots)
    if (base::iequals(b.name, request)) return b.entity;
  for (const BotEntry& b : bots)
    if (base::iequals(b.role, request)) return b.entity;
  return bots.front().entity;
}

// Wraps at both ends. Going back adds n before taking 1, as the index is unsigned: with 3 bots,
// index 0 gives (0 + 3 - 1) % 3 = 2. If nobody is followed, or the followed bot isn't in the list,
// forward starts at the first and back at the last.
std::optional<eng::Entity> step_bot(std::span<const BotEntry> sorted, std::optional<eng::Entity> followed, bool forward) {
  if (sorted.empty()) return followed;
  const std::size_t n = sorted.size();
  for (std::size_t i = 0; followed && i < n; ++i)
    if (sorted[i].entity == *followed) return sorted[forward ? (i + 1) % n : (i + n - 1) % n].entity;
  return forward ? sorted.front().entity : sorted.back().entity;
}

// Only the wheel's direction counts, so a fast spin within one frame is still a single step of
// 25%. The speed stays between 1 and 80 m/s: 70 goes up to 80, not 87.5, and the next step down
// gives 64.
float fly_speed_after_wheel(float speed, float wheel_y) {
  if (wheel_y > 0) speed *= 1.25f;
  else if (wheel_y < 0) speed /= 1.25f;
  return std::clamp(speed, 1.0f, 80.0f);
}

glm::vec3 free_camera_start(std::span<const glm::vec3> points) {
  glm::vec3 sum{0};
  for (const glm::vec3& p : points) sum += p;
  // The check for no points avoids dividing by zero, which would leave the camera at NaN.
  const glm::vec3 mean = points.empty() ? glm::vec3(0) : sum / static_cast<float>(points.size());
  return mean + glm::vec3(0, 17.78f, 22.86f);
}

// Pitch is applied first, about the view's own X axis, then yaw about the world's Y axis. In that
// order the horizon stays level; the other way round a turn while looking down would roll the
// view.
glm::quat view_rotation(float yaw, float pitch) {
  return glm::angleAxis(yaw, glm::vec3(0, 1, 0)) * glm::angleAxis(pitch, glm::vec3(1, 0, 0));
}

// Stops 0.1524 m short of what the ray hit, so the camera doesn't sit in the surface. A hit at 1 m
// gives 0.8476 m, one at 0.1 m gives 0 and leaves the camera at the eye, and no hit gives the full
// offset.
float shoulder_distance(std::optional<float> hit_distance, float offset_length) {
  return hit_distance ? std::max(*hit_distance - 0.1524f, 0.0f) : offset_length;
}

std::string team_debug_name(std::uint8_t team) { return team == 0 ? "Allies" : "Axis"; }

std::string time_left_text(float left) {
  // A match without a time limit may come in as infinity, which can't be converted to an integer,
  // so it prints no time at all.
  if (!std::isfinite(left)) return {};
  // Fractions are cut off, not rounded: 125.9 s prints as 2:05. The leading spaces in the text set
  // it apart from the score it is appended to.
  const auto whole = static_cast<long long>(left);
  return fmt::format("    {}:{:02}", whole / 60, whole % 60);
}

// Puts the score line first, if there is one, then up to five kills from the last six seconds.
// With nothing to show the text is empty, and the box gets hidden.
std::string match_box_text(const std::optional<std::string>& score_line, std::span<const combat::KillFeedEntry> feed,
                           float now) {
  std::vector<std::string> lines;
  if (score_line) lines.push_back(*score_line);
  std::size_t kills = 0;
  // Walks from the back of the feed, so the entries added last come first. An old entry is skipped
  // and doesn't end the loop, so the feed needn't be in order of time. At time 20 an entry from 14
  // is dropped and one from 14.5 is kept.
  for (auto it = feed.rbegin(); it != feed.rend() && kills < 5; ++it) {
    if (now - it->time >= 6.0f) continue;
    lines.push_back(it->text);
    ++kills;
  }
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i];
  return out;
}

std::string camera_box_text(const std::optional<FollowedFacts>& f, bool third_person, float fly_speed) {
  if (f) {
    // For a dead bot the behaviour and health are left out, as they would say nothing useful.
    const std::string status = f->dead ? "dead" : fmt::format("{}, {:.0f} hp", f->behaviour, f->health);
    return fmt::format("Following {} ({}, {}): {}\nClick / right-click: next / previous bot   V: {}   F: free camera",
                       f->name, f->team, f->role, status, third_person ? "third person" : "first person");
  }
  return fmt::format("Free camera ({:.0f} m/s)\nWASD fly   Space / Ctrl up / down   Shift faster   Wheel speed   Click: follow a bot",
                     fly_speed);
}

// Settles once, at start-up, whether this run is spectated. Without a choice it returns before
// adding anything, so a normal match has no Spectator resource and none of the systems that rely
// on it.
void spectate_register(eng::App& app) {
  std::optional<std::string> option;
  if (const auto* req = app.world().try_resource<state::SpectateRequest>()) option = req->target;
  const auto env = base::env_text("TARNWICK_SPECTATE");
  // The views point into `option` and `env`, so both must outlive this call. The choice that comes
  // back holds its own copy of the text.
  const auto choice = spectate_choice(option ? std::optional<std::string_view>(*option) : std::nullopt,
                                      env ? std::optional<std::string_view>(*env) : std::nullopt,
                                      photo::photo_mode_from_env());
  if (!choice) return;
  Spectator s;
  // An empty inner value leaves no request, which starts the run in the free camera. Otherwise the
  // request waits here until spectate_camera_control finds bots to match it against.
  s.follow_request = *choice;
  s.third_person = base::env_present("TARNWICK_SPECTATE_THIRD");
  app.insert_resource(std::move(s));
  // The match is watched, not played: the roster seats no local player and
  // the wardrobe and the own body dress nobody for one.
  app.insert_resource(match::SpectatorMode{});
  // The overlay's two boxes, hidden until they have a text, spawned before
  // the match's content and entities, as they were.
  app.add_systems(eng::OnEnter(GameState::InGame), spectate_spawn_overlays)
      .in_set(SpectateSet::Overlay)
      .before(MatchStartSet::Content)
      .reads<hint_font::HintFont>()
      .writes<eng::Text>()
      // The node's and text's own companions.
      
          .inserts<eng::ComputedNode, eng::UiTransform, eng::ZIndex, eng::TextLayout, eng::InheritedVisibility, eng::Node, eng::TextFont, eng::TextColor, eng::TextShadow, eng::BackgroundColor, eng::BorderColor, eng::GlobalZIndex, eng::Visibility, eng::DespawnOnExit<state::GameState>, Overlay, MatchOverlay>();
  // The spectator's frame sits among the world's looks: after the lights, the
  // sky and the weather, which move and show entities beside the camera it
  // steers and the boxes it hides.
  // The camera, then the overlay's texts for it, then the empty boxes hidden.
  app.add_systems(eng::Update, spectate_camera_control)
      .in_set(state::Step::Looks)
      .in_set(SpectateSet::Frame)
      .run_if(eng::in_state(GameState::InGame))
      .reads<eng::State<state::GameState>, eng::Time, world::MapInfo, eng::ButtonInput<eng::KeyCode>,
             eng::ButtonInput<eng::MouseButton>, eng::AccumulatedMouseMotion, eng::AccumulatedMouseScroll,
             eng::CursorRequest, eng::Window>()
      .reads<Bot, combat::Pawn, eng::Transform>()
      .writes<Spectator>()
      // The watched players' places as the frame's moves left them; the
      // embers and the water spawned after it move nothing it follows.
      .reads_previous<eng::Transform>();
  // Writes the texts only and never the visibility, so a box emptied here vanishes only through
  // the system registered after it.
  app.add_systems(eng::Update, spectate_overlay_text)
      .in_set(state::Step::Looks)
      .in_set(SpectateSet::Frame)
      .run_if(eng::in_state(GameState::InGame))
      .reads<eng::State<state::GameState>, eng::Time, photo::PhotoMode, match::MatchState, combat::KillFeed, Spectator>()
      .reads<Bot, combat::Pawn, combat::Health>()
      .writes<eng::Text>();
  app.add_systems(eng::Update, spectate_hide_empty_overlay)
      .in_set(state::Step::Looks)
      .in_set(SpectateSet::Frame)
      .run_if(eng::in_state(GameState::InGame))
      .reads<eng::State<state::GameState>, eng::Text>()
      .writes<eng::Visibility>();
  // The spectator's view is placed after the held gun and the scope have
  // been posed (and with them the skeletons, the hands, the killcam's camera
  // and the drawn menus), after the players' cameras and the killcam's poses,
  // and before the bodies turn, so its placement is the frame's last word on
  // the camera it drives, as it ran; the shoulder camera and the streak props
  // order themselves after it.
  app.add_systems(eng::PostUpdate, spectate_place_camera)
      .in_set(state::Step::Poses)
      .in_set(SpectateSet::Place)
      .after(gunmodel::HeldSet::Pose)
      .after(scope3d::Scope3dOrder::Scope3dEyeRelief)
      .after(player::PlayerOrder::UpdatePlayerCamera)
      .after(killcam::KillcamOrder::KillcamBodyPoses)
      .before(thirdperson::BodyPoseSet::Pose)
      .before(eng::TransformSystems::Propagate)
      .run_if(eng::in_state(GameState::InGame))
      .reads<eng::State<state::GameState>, eng::physics::SpatialQuery, movement::Mover, movement::ViewAngles,
             thirdperson::Body>()
      .writes<Spectator, eng::Transform, eng::Visibility>();
}

}  // namespace bots::spectate
