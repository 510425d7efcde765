/*
 * Carries the weather to the world's surfaces by two routes. WetPlugin creates one wet map image
 * and shares its handle through world::SharedSurfaceMaps; mirror_wet_map then rewrites that
 * image's texels whenever the rain map changes. tag_wet_meshes gathers the climate, the
 * environment overrides and the light factors into TagInputs, packs them into one 32-bit tag and
 * puts it on the world meshes that lack it. Both systems run in that order, and only while
 * weather_runs holds.
 */
#include "game/wet/wet.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/env.hpp"
#include "engine/core/log.hpp"
#include "engine/core/schedule.hpp"
#include "engine/core/state.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/atmos/climate.hpp"
#include "game/atmos/daylight.hpp"
#include "game/fire/fire.hpp"
#include "game/fire/order_set.hpp"
#include "game/state/game_state.hpp"
#include "game/state/per_map.hpp"
#include "game/state/phase.hpp"
#include "game/weather/occlusion.hpp"
#include "game/weather/weather.hpp"
#include "game/world/blend.hpp"
#include "game/world/world_material.hpp"

namespace wet {

namespace {

// Resource: this app's wet map.
struct WetMap {
  // The same handle is given to SharedSurfaceMaps, so updates must change the image behind it; a
  // new image here would leave users of the old handle behind.
  eng::Handle<eng::Image> image;
};

std::uint32_t unit_byte(float v, float scale) {
  // std::clamp lets NaN through and std::lround has no defined result for it, so NaN counts as 0.
  if (std::isnan(v)) return 0;
  return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * scale));
}

}  // namespace

eng::Image wet_map_image() {
  eng::Image im;
  im.format = eng::ImageFormat::R16Float;
  im.width = im.height = weather::occlusion::kSide;
  im.sampler = eng::ImageSampler::nearest_clamp();
  im.data.resize(std::size_t(weather::occlusion::kSlots) * 2);
  for (std::size_t i = 0; i < weather::occlusion::kSlots; ++i) std::memcpy(im.data.data() + 2 * i, &kOpenHalf, 2);
  return im;
}

std::optional<eng::Handle<eng::Image>> wet_map_handle(const eng::World& world) {
  if (const auto* map = world.try_resource<WetMap>()) return map->image;
  return std::nullopt;
}

std::vector<std::uint8_t> heights_to_halves(std::span<const std::uint8_t> floats) {
  std::vector<std::uint8_t> out(floats.size() / 4 * 2);
  for (std::size_t i = 0; i + 4 <= floats.size(); i += 4) {
    // The input is raw bytes, so each value is copied out rather than read through a cast pointer.
    // Four bytes become two, which puts the half of input offset i at i / 2.
    float v;
    std::memcpy(&v, floats.data() + i, 4);
    // The no-height marker lies beyond the half range and would turn into minus infinity; -60000
    // still fits and equals kOpenHalf.
    if (v <= weather::occlusion::kNoHeight) v = -60000.0f;
    const std::uint16_t h = world::float_to_half(v);
    std::memcpy(out.data() + i / 2, &h, 2);
  }
  return out;
}

std::uint32_t pack_weather_tag(float wetness, float rain, float snow_cover, float reflection) {
  // Snow gets 7 bits because bit 16 is taken: a cover of 0.5 gives 63.5, rounded to 64, and 64 <<
  // 17 with bit 16 makes 0x00810000.
  return unit_byte(wetness, 255) | unit_byte(rain, 255) << 8 | 1u << 16 | unit_byte(snow_cover, 127) << 17 |
         unit_byte(reflection, 255) << 24;
}

std::uint32_t weather_tag(const TagInputs& in) {
  float c = in.climate_active ? in.snow_cover : 0.0f;
  float w = in.climate_active ? in.wetness : 0.0f;
  float r = in.climate_active ? in.rain : 0.0f;
  // The forced values come after the climate's and so apply even while no climate is active.
  // Forced wetness only raises the rain: 0.2 with 0.5 forced becomes 0.5, while 0.8 would stay.
  if (in.forced_snow_cover) c = *in.forced_snow_cover;
  if (in.forced_wetness) {
    w = *in.forced_wetness;
    r = std::max(r, w);
  }
  return pack_weather_tag(w, r, c, in.night_ambient * in.reflection_strength);
}

void mirror_wet_map(eng::World& world) {
  // Leaves the wet map as it is, which is open everywhere if nothing was mirrored before.
  if (base::env_present("TARNWICK_WETOPEN")) return;
  const auto* wet = world.try_resource<WetMap>();
  const auto* rain = world.try_resource<weather::occlusion::RainMap>();
  if (!wet || !rain || !world.resource_changed<weather::occlusion::RainMap>()) return;
  auto* images = world.try_resource_mut<eng::Assets<eng::Image>>();
  if (!images) return;
  const eng::Image* heights = rain->image.valid() ? images->get(rain->image) : nullptr;
  if (!heights || images->get(wet->image) == nullptr) return;
  std::vector<std::uint8_t> halves = heights_to_halves(heights->data);
  // The sizes must match, so the texels keep fitting the width and height set at creation;
  // otherwise the old contents stay.
  if (eng::Image* target = images->get_mut(wet->image); target && halves.size() == target->data.size())
    target->data = std::move(halves);
}

void tag_wet_meshes(eng::World& world) {
  TagInputs in;
  if (const auto* w = world.try_resource<atmos::climate::Weather>(); w && w->active) {
    in.climate_active = true;
    in.snow_cover = w->snow_cover;
    in.wetness = w->wetness;
    in.rain = w->rain;
  }
  in.forced_snow_cover = atmos::climate::env_f32("TARNWICK_SNOWCOVER");
  in.forced_wetness = atmos::climate::env_f32("TARNWICK_WETNESS");
  in.night_ambient = fire::night_ambient_factor(world);
  in.reflection_strength = atmos::daylight::reflection_strength(world);
  const std::uint32_t tag = weather_tag(in);
  const auto* materials = world.try_resource<eng::Assets<world::WorldMaterial>>();
  if (!materials) return;
  std::size_t total = 0, retagged = 0;
  auto cmds = world.commands();
  // The tag is asked for as a pointer so that meshes without one are visited too, with have null.
  for (auto [e, m, have] : world.query<eng::ExtendedMaterial3d, const eng::MeshTag*>()) {
    const world::WorldMaterial* mat = materials->get(m.material);
    if (!mat || !world::is_world_shader(mat->fragment_shader)) continue;
    ++total;
    if (have && have->value == tag) continue;
    // Queued as a command, so no component is added while the query is still walking the meshes.
    cmds.entity(e).insert(eng::MeshTag{tag});
    ++retagged;
  }
  if (retagged > 0)
    eng::log::log_to(eng::log::Level::Debug, "tarnwick::wet", "wet: {} of {} world meshes retagged {:x}", retagged, total, tag);
}

void WetPlugin::build(eng::App& app) {
  // A second build keeps the first map and its handle. Without image assets no map is made, and
  // mirror_wet_map then returns early while the tagging still works.
  if (!app.world().has_resource<WetMap>()) {
    if (auto* images = app.world().try_resource_mut<eng::Assets<eng::Image>>()) {
      const auto image = images->add(wet_map_image());
      app.world().insert_resource(WetMap{image});
      app.world().init_resource<world::SharedSurfaceMaps>().wet_map = image;
    }
  }
  // The wet map is mirrored before the meshes are tagged with it; both
  // write the images.
  app.add_systems(eng::Update, {mirror_wet_map, tag_wet_meshes})
      .chain()
      .run_if(weather::weather_runs)
      .in_set(state::Step::Water)
      .reads<eng::State<state::GameState>, state::PerMapValues>()
      .reads<atmos::climate::Weather, eng::Assets<eng::ExtendedMaterial>, eng::ExtendedMaterial3d,
             weather::occlusion::RainMap, wet::WetMap>()
      .writes<eng::Assets<eng::Image>, eng::MeshTag>()
      .reads<eng::State<state::GameState>, state::PerMapValues, fire::NightAmbient>()
      .reads<atmos::climate::GenericClimateRow>();
}

}  // namespace wet
