#include "game/cover/anims.hpp"

#include <atomic>
#include <mutex>
#include <thread>

#include "base/ascii.hpp"
#include "engine/core/log.hpp"
#include "engine/core/task.hpp"
#include "game/content/zone_loaders.hpp"

namespace cover {
namespace {

constexpr std::string_view kTarget = "tarnwick::cover::library";
constexpr std::string_view kPrefixes[] = {"covercrouch_", "coverstand_", "cornercr", "cornerstnd", "corner_", "exposed_"};

// Set once by the loader. Never destroyed, so a detached loader
// finishing at exit touches nothing already gone.
struct Slot {
  std::mutex lock;
  bool set = false;
  std::shared_ptr<const drelk::Zone> zone;  // null with `set`: the failure mark
};
Slot& slot() {
  static Slot* s = new Slot();
  return *s;
}
std::atomic<bool> g_started{false};

}  // namespace

bool is_cover_anim(std::string_view name) {
  for (std::string_view p : kPrefixes)
    if (name.starts_with(p)) return true;
  return false;
}

void cover_anims_keep(std::vector<drelk::ZoneAsset>& assets) {
  std::erase_if(assets, [](const drelk::ZoneAsset& a) {
    return a.type != static_cast<std::uint32_t>(drelk::AssetType::XAnimParts) ||
           !std::holds_alternative<drelk::GenericAsset>(a.value) || !is_cover_anim(drelk::asset_name(a));
  });
}

void cover_anims_set(std::shared_ptr<const drelk::Zone> zone) {
  Slot& s = slot();
  std::lock_guard guard(s.lock);
  s.set = true;
  s.zone = std::move(zone);
}

void cover_anims_forget() {
  Slot& s = slot();
  std::lock_guard guard(s.lock);
  s.set = false;
  s.zone.reset();
  g_started = false;
}

void cover_anims_load() {
  auto zone = content::read_named_zone("common");
  if (!zone) {
    eng::log::warn_to(kTarget, "cover animations: the campaign's common zone could not be read");
    cover_anims_set(nullptr);
    return;
  }
  cover_anims_keep(zone->assets);
  eng::log::info_to(kTarget, "cover animations: {} read from the campaign's common zone", zone->assets.size());
  cover_anims_set(std::make_shared<const drelk::Zone>(std::move(*zone)));
}

void cover_anims_start(eng::TaskPools* pools) {
  if (g_started.exchange(true)) return;
  // On the io pool, so whoever waits for the pools between frames (a seeded
  // run) has the library in the same frame every time; in place without
  // pools.
  if (!pools) cover_anims_load();
  else pools->io().run_detached(cover_anims_load);
}

CoverAnimsState cover_anims_state() {
  Slot& s = slot();
  std::lock_guard guard(s.lock);
  if (!s.set) return CoverAnimsState::NotLoaded;
  return s.zone ? CoverAnimsState::Loaded : CoverAnimsState::Failed;
}

std::shared_ptr<const drelk::Zone> cover_anims_zone() {
  Slot& s = slot();
  std::lock_guard guard(s.lock);
  return s.zone;
}

const drelk::GenericAsset* cover_anim_lookup(std::string_view name) {
  const auto zone = cover_anims_zone();
  if (!zone) return nullptr;
  for (const drelk::ZoneAsset& a : zone->assets)
    if (base::iequals(drelk::asset_name(a), name)) return std::get_if<drelk::GenericAsset>(&a.value);
  return nullptr;
}

}  // namespace cover
