/*
 * Keeps one reflection source image for the whole process, its handle in a slot behind a mutex.
 * The first build that finds an image store fills the slot, and the two Update systems read it
 * through ssr_source_image: one hands it to main cameras, the other fits its size to the upscaler
 * or the window. Both run only while a showcase preset is set.
 */
#include "game/ssr/ssr.hpp"

#include <algorithm>
#include <mutex>
#include <vector>

#include "engine/render/render_plugin.hpp"
#include "engine/window/window.hpp"
#include "game/atmos/climate.hpp"
#include "game/player/main_camera.hpp"
#include "game/render_scale/render_scale.hpp"
#include "game/splitscreen/player_input.hpp"

namespace ssr {

namespace {

// The mutex guards the image handle; both places that touch it take the lock first.
struct Slot {
  std::mutex mutex;
  std::optional<eng::Handle<eng::Image>> image;
};
Slot& slot() {
  static Slot* s = new Slot;  // never destroyed: the handle may outlive every app
  return *s;
}

// The world goes unused, as the preset is looked up without it.
bool showcase_active(const eng::World&) { return atmos::climate::climate_showcase_preset() != nullptr; }

// Main cameras get the marker, and with it the renderer's copy of their lit
// colour into the image (taken after the main pass, before the effects).
void tag_ssr_cameras(eng::World& world) {
  if (!ssr_tags_cameras(splitscreen::local_player_count())) return;
  const auto image = ssr_source_image();
  std::vector<eng::Entity> untagged;
  for (auto [e] : world.query<>(eng::With<player::MainCamera>{}, eng::Without<SsrSource>{})) untagged.push_back(e);
  auto cmds = world.commands();
  for (eng::Entity e : untagged) {
    cmds.insert(e, SsrSource{});
    if (image) cmds.insert(e, eng::LitColorCopy{*image});
  }
}

void size_ssr_image(eng::World& world) {
  const auto image = ssr_source_image();
  std::optional<glm::uvec2> window;
  for (auto [e, w] : world.query<const eng::Window>(eng::With<eng::PrimaryWindow>{})) window = w.size;
  auto* images = world.try_resource_mut<eng::Assets<eng::Image>>();
  // Without a primary window, a filled slot or an image store there is nothing to size.
  if (!window || !image || !images) return;
  const render_scale::LowResRecord low = render_scale::low_res_record();
  const glm::uvec2 wanted =
      ssr_wanted_size(low.active ? std::optional<glm::uvec2>(glm::uvec2(low.width, low.height)) : std::nullopt, *window);
  const eng::Image* img = images->get(*image);
  // Also ends a run whose size already fits, so the image is replaced only on a change.
  if (!img || (img->width == wanted.x && img->height == wanted.y && img->depth == 1)) return;
  *images->get_mut(*image) = eng::Image::hdr_target(wanted.x, wanted.y);
}

}  // namespace

// Returns a copy made under the lock. The mutex is not recursive, so this must not be called with
// the lock held.
std::optional<eng::Handle<eng::Image>> ssr_source_image() {
  std::lock_guard lock(slot().mutex);
  return slot().image;
}

glm::uvec2 ssr_wanted_size(std::optional<glm::uvec2> low_resolution, glm::uvec2 window) {
  return glm::max(low_resolution.value_or(window), glm::uvec2(1));
}

bool ssr_tags_cameras(std::uint32_t local_players) { return local_players < 2; }

void SsrPlugin::build(eng::App& app) {
  if (auto* images = app.world().try_resource_mut<eng::Assets<eng::Image>>()) {
    auto handle = images->add(eng::Image::hdr_target(1920, 1080));
    std::lock_guard lock(slot().mutex);
    if (!slot().image) slot().image = std::move(handle);  // a later build keeps the first image
  }
  // Neither system needs the other first: tagging passes on the handle, sizing replaces the
  // picture under it.
  app.add_systems(eng::Update, {tag_ssr_cameras, size_ssr_image}).run_if(showcase_active);
}

}  // namespace ssr
