/*
 * Supplies the models that a map's own zones may lack. check_streak_props looks for gaps and
 * starts one background read, leaving its future in StreakProps; collect_streak_props polls that
 * future and turns the finished zone into models. The future is the only link between the two:
 * while it is set no second read starts, and once it is taken a later check may try again.
 */
#include "game/killstreaks/streak_props.hpp"

#include <chrono>
#include <future>
#include <memory>

#include "engine/core/asset.hpp"
#include "engine/core/log.hpp"
#include "engine/core/task.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/content/content.hpp"
#include "game/content/zone_loaders.hpp"
#include "game/state/load_delay.hpp"

namespace killstreaks::models {

namespace {

bool zone_holds_model(const drelk::Zone& zone, std::string_view name) {
  // A name alone isn't enough, as an asset of another type, such as a raw file, can carry it.
  const auto i = drelk::zone_find_asset(zone, name);
  return i && *i < zone.assets.size() && drelk::asset_holds<drelk::XModelAsset>(zone.assets[*i].value);
}

std::string names_debug(const StreakProps& props) {
  std::string out = "[";
  bool first = true;
  for (const auto& [name, model] : props.models) {
    out += first ? "\"" : ", \"";
    out += name + "\"";
    first = false;
  }
  return out + "]";
}

}  // namespace

bool streak_prop_missing(const content::Content* content, const StreakProps& props, std::string_view name) {
  if (props.models.contains(std::string(name))) return false;
  if (content && content->zones)
    for (const drelk::Zone& z : *content->zones)
      if (zone_holds_model(z, name)) return false;
  return true;
}

void check_streak_props(eng::World& world) {
  auto& props = world.resource_mut<StreakProps>();
  const auto* content = world.try_resource<content::Content>();
  bool missing = false;
  for (std::string_view name : kStreakPropNames) missing |= streak_prop_missing(content, props, name);
  // A running read keeps its future here; starting another would replace it and lose the result.
  if (!missing || props.loader) return;
  // On the io pool, so whoever waits for the pools between frames (a seeded
  // run) has the props, and the crates' size they give, in the same frame.
  auto done = std::make_shared<std::promise<base::Result<drelk::Zone>>>();
  props.loader = done->get_future();
  // The delay is taken from the world here, so the task itself never touches the world from
  // another thread.
  auto read = [done, pause = state::load_delay(world)] {
    try {
      state::take_load_delay(pause);
      done->set_value(content::read_training_level_zone());
    } catch (...) {
      // Carries the exception to collect_streak_props, where get() throws it again.
      done->set_exception(std::current_exception());
    }
  };
  if (auto* pools = world.try_resource_mut<eng::TaskPools>()) pools->io().run_detached(std::move(read));
  else read();
}

void collect_streak_props(eng::World& world) {
  auto& props = world.resource_mut<StreakProps>();
  // A wait of zero only polls, so a frame is never held up by the read.
  if (!props.loader || props.loader->wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
  std::future<base::Result<drelk::Zone>> loader = std::move(*props.loader);
  // Cleared before the result is looked at, so each early return below also leaves the way open
  // for a new read.
  props.loader.reset();
  const char* zone_name = content::kTrainingLevelZone;
  std::optional<base::Result<drelk::Zone>> result;
  try {
    result.emplace(loader.get());
  } catch (...) {
    eng::log::warn("kill streaks: loading {} panicked", zone_name);
    return;
  }
  if (!*result) {
    eng::log::warn("kill streaks: no props from {}: {}", zone_name, result->error().to_string());
    return;
  }
  auto zones = std::make_shared<std::vector<drelk::Zone>>();
  zones->push_back(std::move(**result));
  props.zone = zones;
  const auto* loaded = world.try_resource<content::Content>();
  content::Content ctx = content::new_model_spawn_ctx(zones, loaded ? loaded->archives : nullptr);
  if (loaded) ctx.texture_cache.set_filter(loaded->texture_cache.filter());  // the match's texture filter
  auto* meshes = world.try_resource_mut<eng::Assets<eng::Mesh>>();
  auto* materials = world.try_resource_mut<eng::Assets<eng::StandardMaterial>>();
  auto* images = world.try_resource_mut<eng::Assets<eng::Image>>();
  auto* bindposes = world.try_resource_mut<eng::Assets<eng::SkinnedMeshInverseBindposes>>();
  for (std::string_view name : kStreakPropNames) {
    // The leading :: is needed because plain models would mean killstreaks::models here.
    std::shared_ptr<const ::models::ZoneModel> model;
    // Without all four asset stores nothing can be built, and each prop is logged as not found.
    if (meshes && materials && images && bindposes)
      model = ::models::spawn_zone_model(ctx, name,
                                         {*meshes, *materials, *images, *bindposes, ::models::asset_records_of(world)});
    // A model with no parts counts as absent, so the prop stays missing for the next check.
    if (model && !model->parts.empty()) {
      props.models.insert_or_assign(std::string(name), std::move(model));
    } else {
      eng::log::warn("kill streaks: {} not in {}", name, zone_name);
    }
  }
  eng::log::info("kill streaks: props from {}: {}", zone_name, names_debug(props));
}

}  // namespace killstreaks::models
