/*
 * Cuts the laser unit out of two weapon models and hands the pair to the game through a slot that
 * is written once. read_laser_unit loads the zone, runs laser_emitter_mesh on each model and
 * stores the outcome, failed or not. The writer and laser_unit take the same mutex, so the read
 * can run on another thread while the game polls for its result.
 */
#include "game/laser/unit_source.hpp"

#include <limits>
#include <mutex>

#include <spdlog/spdlog.h>

#include "drelk/fastfile/fastfile.hpp"
#include "drelk/install/install.hpp"
#include "drelk/install/paths.hpp"
#include "game/models/model_mesh.hpp"

namespace laser {

namespace {
std::mutex& slot_mutex() {
  static std::mutex m;
  return m;
}
}  // namespace

std::optional<UnitSource> laser_emitter_mesh(const drelk::Zone& zone, std::string_view name) {
  const drelk::XModelAsset* model = nullptr;
  for (const drelk::ZoneAsset& a : zone.assets)
    if (const auto* m = drelk::asset_if<drelk::XModelAsset>(&a.value); m && m->name == name) {
      model = m;
      break;
    }
  if (!model) return std::nullopt;
  // A bone's position in the model's base pose, in inches; none when the name is missing or has no
  // base matrix.
  auto bone = [&](std::string_view tag) -> std::optional<glm::vec3> {
    for (std::size_t i = 0; i < model->bone_names.size(); ++i)
      if (model->bone_names[i] == tag) {
        if (i >= model->base_mats.size()) return std::nullopt;
        const auto& t = model->base_mats[i].trans;
        return glm::vec3(t[0], t[1], t[2]);
      }
    return std::nullopt;
  };
  const auto laser = bone("tag_laser"), flash = bone("tag_flash");
  if (!laser || !flash) return std::nullopt;
  // Only the first level of detail is searched when the model has levels, so a coarser copy of the
  // laser surface is not picked.
  std::size_t first = 0, count = model->surfaces.size();
  if (!model->lods.empty()) first = model->lods[0].first_surf, count = model->lods[0].surf_count;
  std::optional<std::size_t> surface;
  for (std::size_t k = first; k < first + count && k < model->surfaces.size() && !surface; ++k) {
    if (k >= model->materials.size() || model->materials[k].empty()) continue;
    const std::uint32_t ref = *model->materials[k].index;
    if (ref >= zone.assets.size()) continue;
    const auto* mat = drelk::asset_if<drelk::MaterialAsset>(&zone.assets[ref].value);
    // Matched by ending, because material names carry a prefix such as "mc/".
    if (mat && mat->name.ends_with("mtl_weapon_laser_point")) surface = k;
  }
  if (!surface) return std::nullopt;
  auto mesh = models::surface_to_mesh(*model, *surface, false);
  if (!mesh) return std::nullopt;
  UnitSource out;
  constexpr float kMax = std::numeric_limits<float>::max();
  glm::vec3 lo(kMax), hi(-kMax);
  for (const glm::vec3& p : mesh->positions) {
    // Back from engine metres to inches with z up, then relative to tag_laser: a vertex at (17,
    // -2, -1) with the tag at (16, -1.5, -0.5) gives (1, -0.5, -0.5).
    const glm::vec3 q = glm::vec3(p.x / 0.0254f, -p.z / 0.0254f, p.y / 0.0254f) - *laser;
    lo = glm::min(lo, q);
    hi = glm::max(hi, q);
  }
  out.min_x = lo.x, out.min_y = lo.y, out.min_z = lo.z;
  out.max_x = hi.x, out.max_y = hi.y, out.max_z = hi.z;
  out.emitter = glm::vec3(laser->x, laser->z, -laser->y) * 0.0254f;
  // With the muzzle at (20, 0, 1) and the tag at (16, -1.5, -0.5), behind is 4, side -1.5 (to the
  // right) and drop 1.5.
  out.behind = flash->x - laser->x;
  out.side = laser->y - flash->y;
  out.drop = flash->z - laser->z;
  out.mesh = std::move(*mesh);
  return out;
}

LaserUnitSlot& laser_unit_slot() {
  static LaserUnitSlot slot;
  return slot;
}

void set_laser_unit(std::optional<UnitPair> result) {
  std::lock_guard lock(slot_mutex());
  LaserUnitSlot& slot = laser_unit_slot();
  if (slot.written.load()) return;
  // The pointer is set even for an empty result, which lets a reader tell a failed read from one
  // still running.
  slot.value = std::make_shared<const std::optional<UnitPair>>(std::move(result));
  slot.written.store(true);
}

std::shared_ptr<const std::optional<UnitPair>> laser_unit() {
  std::lock_guard lock(slot_mutex());
  return laser_unit_slot().value;
}

std::atomic<bool>& laser_unit_read_started() {
  static std::atomic<bool> started{false};
  return started;
}

void read_laser_unit() {
  std::optional<UnitPair> result;
  if (auto dir = drelk::drelk_install_dir()) {
    if (auto zone = drelk::drelk_load_zone(drelk::drelk_map_fastfile_path(*dir, "brannock"))) {
      auto first = laser_emitter_mesh(*zone, "viewmodel_m4m203");
      auto world = first ? laser_emitter_mesh(*zone, "weapon_m4gre_sp") : std::nullopt;
      if (first && world) result = UnitPair{std::move(*first), std::move(*world)};
    }
  }
  // Logged before the slot is written, since the call below moves the result away.
  if (result)
    spdlog::info("laser: the laser unit read from brannock.ff (emitter {:.1f} in behind the muzzle)", result->first.behind);
  else
    spdlog::warn("laser: no laser unit (brannock.ff's M4 couldn't be read); the beam comes from the muzzle");
  set_laser_unit(std::move(result));
}

}  // namespace laser
