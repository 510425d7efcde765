/*
 * Turns zone reads into outfits and the first-person arms, and writes the results into the
 * Wardrobe. At match start finish_dressing dresses from the map's content first and then waits for
 * the reads the local player needs; later calls to collect_one take the remaining reads as they
 * finish. Both hand their reads to dress_from_zones, which wraps the zones as content and dresses
 * the worn rows that belong to them. A read leaves w.pending before it is used, so it is consumed
 * once, even if it failed.
 */
#include "game/wardrobe/dressing.hpp"

#include <chrono>

#include <spdlog/spdlog.h>

#include "base/ascii.hpp"
#include "game/content/content.hpp"

namespace wardrobe {
namespace {

// Checks the asset type as well, so another kind of asset with the same name does not count as a
// model.
bool holds_asset(const content::Content& zones, std::string_view name) {
  for (std::size_t zi = 0; zi < zones.zone_count(); ++zi)
    for (const auto& a : zones.zone(zi).assets)
      if (drelk::asset_if<drelk::XModelAsset>(&a.value) && base::iequals(drelk::asset_name(a), name)) return true;
  return false;
}

// The zone set the arms are read with: the local row's own for arms found
// in the character's zones.
std::optional<ZoneSet> arms_zone_set(const Wardrobe& w) {
  if (!w.arms) return std::nullopt;
  if (arms_need_read(*w.arms)) return w.arms->zone_set;
  if (w.local) return zone_set_of(*w.local);
  return std::nullopt;
}

}  // namespace

// Models without a mesh are dropped and the rest still form an outfit. On failure an outfit stored
// earlier stays as it was.
bool dress_character(Wardrobe& w, models::ModelCache& cache, const CharacterDef& row, content::Content& zones,
                     models::ModelAssets assets) {
  Outfit kept;
  for (std::string_view name : row.models())
    if (auto m = models::model_cache_get_or_build(cache, zones, name, assets); m && !m->parts.empty()) kept.push_back(std::move(m));
  if (kept.empty()) {
    spdlog::warn("wardrobe: {} has no models in {}", row.key, row.zone);
    return false;
  }
  w.outfits[std::string(row.key)] = std::move(kept);
  return true;
}

// The choice survives when no candidate is usable, so a later read can try again; after a success
// further calls return at once.
void dress_arms(Wardrobe& w, models::ModelCache& cache, content::Content& zones, models::ModelAssets assets) {
  if (!w.arms) return;
  for (const std::string& name : w.arms->candidates) {
    if (!holds_asset(zones, name)) continue;
    auto m = models::model_cache_get_or_build(cache, zones, name, assets);
    if (m && !m->parts.empty()) {
      w.arms_model = std::move(m);
      w.arms.reset();
      return;
    }
  }
}

void dress_from_zones(Wardrobe& w, const ZoneSet& set, JobOutcome<ReadZones> outcome, const DressContext& ctx) {
  if (std::holds_alternative<Panicked>(outcome)) {
    spdlog::warn("wardrobe: loading {} panicked", set.zone);
    return;
  }
  if (auto* err = std::get_if<base::Error>(&outcome)) {
    spdlog::warn("wardrobe: characters from {} unavailable: {}", set.zone, err->to_string());
    return;
  }
  if (!ctx.assets) return;
  auto& read = std::get<ReadZones>(outcome);
  // A Grenmark read brings its own archives, while a Harnak read uses the map's, or none without a
  // map.
  auto archives = set.origin == 1 ? read.archives : (ctx.map ? ctx.map->archives : nullptr);
  content::Content zones = content::new_model_spawn_ctx(
      std::make_shared<const std::vector<drelk::Zone>>(std::move(read.zones)), std::move(archives));
  models::ModelCache cache;
  for (const CharacterDef* row : worn_characters(w)) {
    if (from_map(*row, ctx.map_key)) continue;
    if (row_has_zone_set(*row, set)) dress_character(w, cache, *row, zones, *ctx.assets);
  }
  if (auto arms = arms_zone_set(w); arms && *arms == set) dress_arms(w, cache, zones, *ctx.assets);
}

double finish_dressing(Wardrobe& w, const DressContext& ctx) {
  if (w.rig_warmup) {
    auto job = std::move(w.rig_warmup);
    auto outcome = job->wait();
    // Null for an error and for a panic, so both end in the same warning as a plain false.
    const bool* ok = std::get_if<bool>(&outcome);
    if (!ok || !*ok) spdlog::warn("wardrobe: no Grenmark animations; its characters use Harnak's");
  }
  if (ctx.map && ctx.assets) {
    models::ModelCache cache;
    for (const CharacterDef* row : worn_characters(w))
      if (from_map(*row, ctx.map_key)) dress_character(w, cache, *row, *ctx.map, *ctx.assets);
    // Runs before the needed reads are listed: arms found in the map clear w.arms, and their zone
    // is then not waited for.
    if (w.local && !w.local->grenmark()) dress_arms(w, cache, *ctx.map, *ctx.assets);
  }
  std::vector<ZoneSet> needed;
  if (w.local) needed.push_back(zone_set_of(*w.local));
  if (w.arms && arms_need_read(*w.arms)) needed.push_back(w.arms->zone_set);
  double waited = 0;
  for (;;) {
    // Searches afresh each round, because erasing invalidates iterators into w.pending.
    auto it = std::find_if(w.pending.begin(), w.pending.end(), [&](const PendingRead& p) {
      return std::find(needed.begin(), needed.end(), p.zone_set) != needed.end();
    });
    if (it == w.pending.end()) break;
    PendingRead read = std::move(*it);
    w.pending.erase(it);
    const auto t0 = std::chrono::steady_clock::now();
    auto outcome = read.job->wait();
    // Counts the wait alone, without the dressing or the rig warm-up.
    waited += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    dress_from_zones(w, read.zone_set, std::move(outcome), ctx);
  }
  return waited;
}

std::optional<std::string> collect_one(Wardrobe& w, const DressContext& ctx) {
  auto it = std::find_if(w.pending.begin(), w.pending.end(), [](const PendingRead& p) { return p.job->finished(); });
  if (it == w.pending.end()) return std::nullopt;
  PendingRead read = std::move(*it);
  w.pending.erase(it);
  // The job has finished, so wait() does not block here.
  dress_from_zones(w, read.zone_set, read.job->wait(), ctx);
  return read.zone_set.zone;
}

}  // namespace wardrobe
