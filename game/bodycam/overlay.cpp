/*
 * Lays a film grain, a clock and a style notice over the picture. spawn_bodycam_overlay creates
 * three hidden nodes tagged Grain, Timestamp and Toast when a match is entered, and
 * update_bodycam_overlay finds them by those tags on later frames to show, fill or hide them. The
 * two are joined to the style switch by the Overlay resource, whose toast_until says how long the
 * notice stays up. The date, text, layout and texel functions depend on their arguments alone.
 */
#include "game/bodycam/overlay.hpp"

#include <chrono>
#include <optional>

#include <fmt/format.h>

#include "engine/core/hierarchy.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/core/world.hpp"
#include "engine/render/image.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/ui/node.hpp"
#include "engine/window/window.hpp"
#include "base/random.hpp"
#include "game/state/game_state.hpp"
#include "game/state/match_random.hpp"

namespace bodycam {

// Years are counted from 1 March, which puts the leap day last and lets one formula give the month
// lengths. Day 0 becomes era 4, day 135080 of the era, year 369 and day 306 of that year; month
// index 10 then means January the 1st, and the year is 369 + 1600 + 1 = 1970.
CivilDate civil_from_days(std::int64_t z) {
  // Days to a date in 400-year eras starting on 0000-03-01.
  z += 719468;
  // Integer division truncates towards zero, so a negative z is lowered first to round down: z =
  // -1 gives era -1 and doe 146096, which keeps doe non-negative for the steps below.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  // Leap days are taken out before dividing by 365, so yoe stays within 0 to 399; the era's last
  // day, doe 146096, still gives 399 and not 400.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const auto d = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
  const auto m = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
  return {yoe + era * 400 + (m <= 2 ? 1 : 0), m, d};
}

// The seconds split into whole days and the rest of the day: 90061 is day 1 plus 3661 s, shown as
// 1970-01-02 T01:01:01Z.
std::string timestamp_text(std::int64_t unix_seconds) {
  const std::int64_t s = unix_seconds < 0 ? 0 : unix_seconds;
  const CivilDate date = civil_from_days(s / 86400);
  const std::int64_t sod = s % 86400;
  return fmt::format("{:04}-{:02}-{:02} T{:02}:{:02}:{:02}Z\nBODY CAM  X81", date.year, date.month, date.day, sod / 3600,
                     (sod / 60) % 60, sod % 60);
}

std::string_view toast_text(player::Gunplay style) { return style == player::Gunplay::Bodycam ? "BODYCAM GUNPLAY" : "HARNAK GUNPLAY"; }

// The node is one tile larger than the window on both axes, so no shift bares an edge. At 1920
// pixels, scale 1 and r1 = 0.5, left is -128 and the width 2176, which puts the right edge at
// 2048. A scale of zero or less counts as 1, which avoids the division by zero.
GrainLayout grain_layout(glm::uvec2 physical, float scale, float r1, float r2) {
  const float s = scale > 0.0f ? scale : 1.0f;
  const float size = static_cast<float>(kGrainSize);
  return {-size * r1, -size * r2, static_cast<float>(physical.x) / s + size, static_cast<float>(physical.y) / s + size};
}

std::vector<std::uint8_t> grain_texels(std::uint64_t seed) {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(kGrainSize) * kGrainSize * 4);
  base::ChaCha12Rng rng(seed);
  for (std::size_t i = 0; i < out.size(); i += 4) {
    // One draw per texel, shared by the three colour channels, keeps the noise grey; the same seed
    // gives the same tile.
    const auto g = static_cast<std::uint8_t>(rng.next_u32() >> 24);
    out[i] = out[i + 1] = out[i + 2] = g;
    out[i + 3] = 12;
  }
  return out;
}

void spawn_bodycam_overlay(eng::World& world) {
  auto cmds = world.commands();
  // An Overlay left from before is kept, so its notice deadline is not reset by a new match.
  if (!world.has_resource<Overlay>()) world.insert_resource(Overlay{});
  // Without RenderAssets the grain node still spawns, with a default image id, because the update
  // does nothing unless all three nodes exist.
  eng::render::ImageId image{};
  if (auto* assets = world.try_resource_mut<eng::RenderAssets>()) {
    eng::Image grain;
    grain.format = eng::ImageFormat::Rgba8Srgb;
    grain.width = grain.height = kGrainSize;
    // Drawn as the match is entered: replayed by a seeded run.
    constexpr std::uint64_t kGrainSalt = 0x677261696e6e6f69ull;
    grain.data = grain_texels(state::requested_cosmetic_seed(kGrainSalt));
    image = assets->add_image(std::move(grain));
  }
  const eng::DespawnOnExit despawn{GameState::InGame};

  eng::Node grain_node;
  grain_node.position_type = eng::PositionType::Absolute;
  cmds.spawn(Grain{}, grain_node, eng::ImageNode{image, {1, 1, 1, 1}, std::nullopt}, eng::GlobalZIndex{-1}, eng::Visibility::Hidden,
             eng::Name{"bodycam grain"}, despawn);

  eng::Node stamp;
  stamp.position_type = eng::PositionType::Absolute;
  stamp.right = eng::Val::px(24);
  stamp.top = eng::Val::px(16);
  cmds.spawn(Timestamp{}, stamp, eng::Text{}, eng::TextFont{{}, 18, 400}, eng::TextColor{{1, 1, 1, 1}},
             eng::TextLayout{eng::text::TextAlign::Right, true}, eng::TextShadow{}, eng::Visibility::Hidden,
             eng::Name{"bodycam timestamp"}, despawn);

  eng::Node toast;
  toast.position_type = eng::PositionType::Absolute;
  toast.width = eng::Val::percent(100);
  toast.bottom = eng::Val::px(170);
  toast.justify_content = eng::JustifyContent::Center;
  cmds.spawn(Toast{}, toast, eng::Text{}, eng::TextFont{{}, 22, 400}, eng::TextColor{{1, 1, 1, 1}},
             eng::TextLayout{eng::text::TextAlign::Center, true}, eng::TextShadow{}, eng::Visibility::Hidden,
             eng::Name{"bodycam notice"}, despawn);
}

namespace {
// Gives the entity carrying the marker when there is exactly one, and none for zero or several.
template <class Marker>
std::optional<eng::Entity> single(eng::World& world) {
  std::optional<eng::Entity> out;
  std::size_t n = 0;
  for (auto [e] : world.query<>(eng::With<Marker>{})) out = e, ++n;
  if (n != 1) return std::nullopt;
  return out;
}

void set_visible(eng::World& world, eng::Entity e, bool shown) {
  world.set_if_changed(e, shown ? eng::Visibility::Inherited : eng::Visibility::Hidden);
}

// Writes the component only when the words differ, so the timestamp, asked for on each body-camera
// frame, is replaced about once a second.
void set_text(eng::World& world, eng::Entity e, std::string_view text) {
  if (const auto* t = world.get<eng::Text>(e); t && t->text == text) return;
  world.insert(e, eng::Text{std::string(text)});
}
}  // namespace

// Changes nothing until all three nodes and a single primary window exist. The notice is handled
// before the style check, since it must also announce a switch away from Bodycam.
void update_bodycam_overlay(eng::World& world) {
  const auto grain = single<Grain>(world), stamp = single<Timestamp>(world), toast = single<Toast>(world);
  std::optional<glm::uvec2> size;
  float scale = 1.0f;
  std::size_t windows = 0;
  for (auto [e, win] : world.query<const eng::Window>(eng::With<eng::PrimaryWindow>{})) {
    size = win.size, scale = win.scale_factor;
    ++windows;
  }
  if (!grain || !stamp || !toast || windows != 1) return;
  const player::Gunplay style = world.try_resource<player::Gunplay>() ? world.resource<player::Gunplay>() : player::Gunplay::Harnak;
  const float now = world.resource<eng::Time>().elapsed_secs();
  const bool body = style == player::Gunplay::Bodycam;
  set_visible(world, *grain, body);
  set_visible(world, *stamp, body);
  const auto* overlay = world.try_resource<Overlay>();
  if (overlay && overlay->toast_until > now) {
    set_visible(world, *toast, true);
    set_text(world, *toast, toast_text(style));
  } else {
    set_visible(world, *toast, false);
  }
  // In the other style the hidden nodes need no layout, and no numbers are drawn from the shift
  // stream.
  if (!body) return;
  // The grain's shift each frame: a cosmetic stream of the match.
  constexpr std::uint64_t kShiftSalt = 0x677261696e736866ull;
  auto& rng = world.local<state::CosmeticRandom>().at(world.try_resource<state::MatchRandom>(), kShiftSalt);
  const float r1 = rng.uniform_float(), r2 = rng.uniform_float();
  const GrainLayout g = grain_layout(*size, scale, r1, r2);
  if (auto* node = world.get_mut<eng::Node>(*grain)) {
    node->left = eng::Val::px(g.left);
    node->top = eng::Val::px(g.top);
    node->width = eng::Val::px(g.width);
    node->height = eng::Val::px(g.height);
  }
  // The tile repeats across the node: the source rectangle spans the node's size.
  if (auto* img = world.get_mut<eng::ImageNode>(*grain)) img->source = glm::vec4(0, 0, g.width, g.height);
  // The stamp shows the system's wall clock, while the notice above is timed by the engine's
  // elapsed seconds.
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  set_text(world, *stamp, timestamp_text(std::chrono::duration_cast<std::chrono::seconds>(since).count()));
}

}  // namespace bodycam
