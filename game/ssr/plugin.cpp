/*
 * Gives an app its own reflection history and scene depth images and keeps them in use while a
 * showcase climate is active. The plugin's build adds both images to the app's store and records
 * their handles in SsrImages, which the four chained Update systems then share. A frame runs from
 * marking cameras, through their prepass and the image sizes, to the world materials. The handles
 * stay the same for the app's life and only the pictures under them are replaced, so what was
 * bound once stays bound.
 */
#include "game/fire/order_set.hpp"
#include "game/ssr/ssr.hpp"

#include <algorithm>
#include <vector>

#include "engine/render/render_plugin.hpp"
#include "engine/window/window.hpp"
#include "game/atmos/climate.hpp"
#include "game/player/main_camera.hpp"
#include "game/render_scale/render_scale.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/ssr/order_set.hpp"
#include "game/ssr/ssr_set.hpp"
#include "game/state/phase.hpp"
#include "game/world/world_material.hpp"

namespace ssr {

namespace {

using atmos::climate::showcase_active;

}  // namespace

// Main cameras get the marker, and with it the renderer's copy of their lit
// colour into the image (taken after the main pass, before the effects).
void tag_ssr_cameras(eng::World& world) {
  // Leaving here takes nothing back: a camera tagged while there was one player keeps its marker.
  if (!ssr_tags_cameras(splitscreen::local_player_count(world))) return;
  const SsrImages* own = world.try_resource<SsrImages>();
  const auto image = own ? std::optional<eng::Handle<eng::Image>>(own->history) : std::nullopt;
  // Collected first and changed after the loop, since the marker takes a camera out of this very
  // query. For the same reason a camera passes here once, and gets its LitColorCopy only then.
  std::vector<eng::Entity> untagged;
  for (auto [e] : world.query<>(eng::With<player::MainCamera>{}, eng::Without<SsrSource>{})) untagged.push_back(e);
  auto cmds = world.commands();
  for (eng::Entity e : untagged) {
    cmds.insert(e, SsrSource{});
    if (image) cmds.insert(e, eng::LitColorCopy{*image});
  }
}

namespace {

// Tagged cameras lay depth down first and write it into the depth image; a
// motion prepass another feature added without a target is pointed at it.
void ssr_scene_depth(eng::World& world) {
  const SsrImages* images = world.try_resource<SsrImages>();
  if (!images) return;
  // Copied out of the resource, so nothing below reads through the pointer while components are
  // being inserted.
  const eng::Handle<eng::Image> depth = images->depth;
  // A camera can be in no_depth and in one of the other two; missing and untargeted exclude each
  // other. A motion prepass that already has a valid target is in neither and keeps it.
  std::vector<eng::Entity> no_depth, missing, untargeted;
  for (auto [e, pre, motion] : world.query<const eng::DepthPrepass*, const eng::MotionVectorPrepass*>(
           eng::With<SsrSource>{}, eng::With<eng::Camera>{})) {
    if (!pre) no_depth.push_back(e);
    if (!motion) missing.push_back(e);
    else if (!motion->target.valid()) untargeted.push_back(e);
  }
  for (eng::Entity e : no_depth) world.insert(e, eng::DepthPrepass{});
  for (eng::Entity e : missing) world.insert(e, eng::MotionVectorPrepass{depth});
  for (eng::Entity e : untargeted) world.get_mut<eng::MotionVectorPrepass>(e)->target = depth;
}

// World materials left without them get the history and the scene depth
// (slots 7 and 10); once each, so that the materials are not re-uploaded.
void bind_world_ssr(eng::World& world) {
  const SsrImages* images = world.try_resource<SsrImages>();
  auto* materials = world.try_resource_mut<eng::Assets<world::WorldMaterial>>();
  if (!images || !materials) return;
  std::vector<eng::AssetId> unbound;
  materials->for_each([&](eng::AssetId id, const world::WorldMaterial& m) {
    // The size test makes indices 6 and 9 valid to read. Once both are filled a material no longer
    // matches, so later frames leave it alone.
    if (world::is_world_shader(m.fragment_shader) && m.textures.size() == 10 &&
        (!m.textures[6].image.valid() || !m.textures[9].image.valid()))
      unbound.push_back(id);
  });
  for (eng::AssetId id : unbound) {
    world::WorldMaterial& m = *materials->get_mut(id);
    // The two are filled separately: a material that names its own history keeps it and still gets
    // the depth.
    if (!m.textures[6].image.valid()) m.textures[6].image = images->history;
    if (!m.textures[9].image.valid()) m.textures[9].image = images->depth;
  }
}

void size_ssr_image(eng::World& world) {
  const SsrImages* own = world.try_resource<SsrImages>();
  const auto image = own ? std::optional<eng::Handle<eng::Image>>(own->history) : std::nullopt;
  std::optional<glm::uvec2> window;
  for (auto [e, w] : world.query<const eng::Window>(eng::With<eng::PrimaryWindow>{})) window = w.size;
  auto* images = world.try_resource_mut<eng::Assets<eng::Image>>();
  if (!window || !image || !images) return;
  // The presence of LowRes is what selects the low-resolution size; without it the window decides.
  const auto* low = world.try_resource<render_scale::LowRes>();
  const glm::uvec2 wanted =
      ssr_wanted_size(low ? std::optional<glm::uvec2>(glm::uvec2(low->width, low->height)) : std::nullopt, *window);
  for (const auto& h : {std::optional<eng::Handle<eng::Image>>(image),
                        own ? std::optional<eng::Handle<eng::Image>>(own->depth) : std::nullopt}) {
    if (!h) continue;
    const eng::Image* img = images->get(*h);
    // Compared through the const get, so get_mut is reached only on a real change. With an 800x600
    // window the first run replaces both 1920x1080 images and the next ones stop here.
    if (!img || (img->width == wanted.x && img->height == wanted.y && img->depth == 1)) continue;
    *images->get_mut(*h) = eng::Image::hdr_target(wanted.x, wanted.y);
  }
}

}  // namespace

std::optional<eng::Handle<eng::Image>> ssr_source_image(const eng::World& world) {
  const auto* images = world.try_resource<SsrImages>();
  return images ? std::optional<eng::Handle<eng::Image>>(images->history) : std::nullopt;
}

// The floor works on each axis alone: 0x720 becomes 1x720.
glm::uvec2 ssr_wanted_size(std::optional<glm::uvec2> low_resolution, glm::uvec2 window) {
  return glm::max(low_resolution.value_or(window), glm::uvec2(1));
}

bool ssr_tags_cameras(std::uint32_t local_players) { return local_players < 2; }

void SsrPlugin::build(eng::App& app) {
  // Needs the image store to be there already. Without it no SsrImages is inserted, and the depth,
  // sizing and binding systems return early.
  if (auto* images = app.world().try_resource_mut<eng::Assets<eng::Image>>()) {
    // The size only serves until size_ssr_image first runs.
    auto handle = images->add(eng::Image::hdr_target(1920, 1080));
    auto depth = images->add(eng::Image::hdr_target(1920, 1080));
    // The handle is copied here before the next statement moves it away; the order of the two
    // matters.
    app.world().init_resource<world::SharedSurfaceMaps>().ssr_history = handle;
    app.insert_resource(SsrImages{std::move(handle), std::move(depth)});
  }
  // The access lists cover all four systems and have to follow what their bodies touch, as the
  // strict order test fails on undeclared access. The last in_set puts only the tagging system
  // into the published set.
  app.add_systems(eng::Update, {tag_ssr_cameras, ssr_scene_depth, size_ssr_image, bind_world_ssr})
      .chain()
      .in_set(SsrSet::Bind)
      .after(atmos::climate::ClimateSet::Climate)
      .run_if(showcase_active)
      .in_set(state::Step::Sky)
      .reads<splitscreen::LocalPlayerCount>()
      .reads<eng::Window, render_scale::LowRes, ssr::SsrImages>()
      .writes<eng::Assets<eng::ExtendedMaterial>, eng::Assets<eng::Image>, eng::DepthPrepass, eng::LitColorCopy,
              eng::MotionVectorPrepass, ssr::SsrSource>()
      .reads<atmos::climate::GenericClimateRow>()
      .in_set(tag_ssr_cameras, ssr::SsrOrder::TagSsrCameras);
}

}  // namespace ssr
