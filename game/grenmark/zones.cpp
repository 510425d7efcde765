/*
 * Loads Grenmark zones and keeps three process-wide results: the animation record, the converted
 * "common_mp" zone and the mounted main archives. Each has its own build-once holder, filled on
 * first request from the install directory, with a failure held as null. The record's address is
 * also published through an atomic pointer, so a reader can look without starting a build. Clips
 * are decoded on demand from the record's assets into its guarded cache.
 */
#include "game/grenmark/zones.hpp"

#include <algorithm>
#include <atomic>

#include "base/ascii.hpp"
#include "base/built_once.hpp"
#include "drelk/install/install.hpp"
#include "drelk/install/paths.hpp"
#include "drelk/qzd/archive.hpp"
#include "drelk/xanim/generic.hpp"
#include "game/dev/list_filters.hpp"
#include "peskar/convert/convert.hpp"

namespace grenmark {

std::vector<drelk::Zone> convert_grenmark_zones(std::span<const std::string> names,
                                                const std::filesystem::path& install) {
  std::vector<drelk::Zone> out;
  for (const std::string& name : names) {
    if (name == "common_mp") continue;
    auto zone = dev::grenmark_zone_open(install, name);
    if (!zone) continue;
    out.push_back(peskar::peskar_convert_zone(*zone));
  }
  return out;
}

void keep_pb_animations(std::vector<drelk::ZoneAsset>& assets) {
  // The predicate names what goes. The null test on g comes first because the type and prefix
  // tests are followed by a read through it.
  std::erase_if(assets, [](const drelk::ZoneAsset& a) {
    const auto* g = std::get_if<drelk::GenericAsset>(&a.value);
    return !g || a.type != static_cast<std::uint32_t>(drelk::AssetType::XAnimParts) || !g->name.starts_with("pb_");
  });
}

std::unique_ptr<GrenmarkRigZone> load_grenmark_rig_zone(const std::filesystem::path& install) {
  std::optional<base::Error> error;
  auto zone = peskar::peskar_load_zone_converted(error, install, "common_mp");
  if (!zone) return nullptr;
  auto rig = std::make_unique<GrenmarkRigZone>();
  rig->zone = std::move(*zone);
  // After this the zone holds nothing but GenericAsset values, which grenmark_rig_animation relies
  // on: its std::get would throw on another kind.
  keep_pb_animations(rig->zone.assets);
  return rig;
}

namespace {
base::BuiltOnce<std::unique_ptr<GrenmarkRigZone>>& rig_once() {
  static base::BuiltOnce<std::unique_ptr<GrenmarkRigZone>> once;
  return once;
}
// The built record for readers that must not wait for a build.
std::atomic<const GrenmarkRigZone*>& rig_published() {
  static std::atomic<const GrenmarkRigZone*> rig{nullptr};
  return rig;
}
base::BuiltOnce<std::optional<drelk::Zone>>& common_mp_once() {
  static base::BuiltOnce<std::optional<drelk::Zone>> once;
  return once;
}
base::BuiltOnce<std::shared_ptr<const drelk::QzdArchiveSet>>& archives_once() {
  static base::BuiltOnce<std::shared_ptr<const drelk::QzdArchiveSet>> once;
  return once;
}
}  // namespace

void forget_grenmark_zones() {
  // Cleared before the holder forgets, so grenmark_rig_zone_if_read stops handing out a record
  // that is about to be dropped.
  rig_published().store(nullptr, std::memory_order_release);
  rig_once().forget();
  common_mp_once().forget();
  archives_once().forget();
}

const GrenmarkRigZone* grenmark_rig_zone() {
  const auto& rig = rig_once().get([] {
    auto install = drelk::peskar_install_dir();
    return install ? load_grenmark_rig_zone(*install) : nullptr;
  });
  // Stored on every call, not just the building one. The release pairs with the acquire in
  // grenmark_rig_zone_if_read, so a reader that sees the pointer also sees the finished record.
  rig_published().store(rig.get(), std::memory_order_release);
  return rig.get();
}

const GrenmarkRigZone* grenmark_rig_zone_if_read() { return rig_published().load(std::memory_order_acquire); }

const drelk::Zone* grenmark_common_mp_zone() {
  const auto& zone = common_mp_once().get([]() -> std::optional<drelk::Zone> {
    auto install = drelk::peskar_install_dir();
    if (!install) return std::nullopt;
    auto converted = peskar::peskar_load_zone(*install, "common_mp");
    if (!converted) return std::nullopt;
    return std::move(*converted);
  });
  return zone ? &*zone : nullptr;
}

std::shared_ptr<const drelk::QzdArchiveSet> grenmark_main_archives() {
  return archives_once().get([]() -> std::shared_ptr<const drelk::QzdArchiveSet> {
    auto install = drelk::peskar_install_dir();
    if (!install) return nullptr;
    auto listed = drelk::peskar_list_main_archives(*install);
    if (!listed) return nullptr;
    auto mounted = drelk::qzd_mount_archives(*listed);
    return mounted ? *mounted : nullptr;
  });
}

models::Clip grenmark_rig_animation(const GrenmarkRigZone* rig, std::string_view name) {
  if (!rig || rig->clips.poisoned()) return nullptr;
  return rig->clips.with([&](std::unordered_map<std::string, models::Clip>& cache) -> models::Clip {
    const std::string key(name);
    // The cache key is the exact spelling while the asset match ignores case: "pb_Run" and
    // "pb_run" find the same asset but fill two entries.
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    models::Clip clip;
    for (const drelk::ZoneAsset& a : rig->zone.assets) {
      const auto& g = std::get<drelk::GenericAsset>(a.value);
      if (!base::iequals(g.name, name)) continue;
      if (auto decoded = drelk::decode_xanim_parts(g.name, g.value, rig->zone.script_strings))
        clip = std::make_shared<const drelk::DecodedAnim>(std::move(*decoded));
      // The first name match ends the search even when it did not decode, leaving the clip null.
      break;
    }
    // A null clip is stored as well, so a missing or undecodable name is not searched for again.
    cache.emplace(key, clip);
    return clip;
  });
}

content::GrenmarkBatchHooks zone_batch_hooks() {
  return {[] { (void)grenmark_common_mp_zone(); }, [] { return grenmark_main_archives(); }};
}

}  // namespace grenmark
