/*
 * Turns a text spec into a posed character in two phases that share the caller's FigureLoads list.
 * figure_pose_thread finds or starts the zone read and tells when posing is worth trying;
 * figure_pose finds the same entry, joins its finished job and spawns models, gun and stand
 * animation under one root. Without an entry figure_pose returns an empty result, so the thread
 * call has to come first. A load leaves the Loading state only when figure_pose settles it.
 */
#include "game/ui/figure_pose.hpp"

#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "base/ascii.hpp"
#include "base/panic.hpp"
#include "base/split.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/log.hpp"
#include "engine/core/transform.hpp"
#include "drelk/zone/zone.hpp"
#include "game/gunmodel/sources.hpp"
#include "game/grenmark/zones.hpp"
#include "game/models/anim_clip.hpp"
#include "game/models/anim_player.hpp"
#include "game/models/skeleton.hpp"
#include "game/models/model_cache.hpp"

namespace ui {
namespace {

constexpr const char* kLog = "tarnwick::ui";

// Loads are matched by origin, zone and the extra zones in order, not by character key, so
// characters with equal zone sets share one load. The size test must precede std::equal, which
// reads as many elements from the load as the row has.
bool same_load(const FigureLoad& l, const wardrobe::CharacterDef& row) {
  const auto extras = row.extra_zones();
  return l.grenmark == (row.grenmark() ? 1 : 0) && l.zone == row.zone && l.extra_zones.size() == extras.size() &&
         std::equal(extras.begin(), extras.end(), l.extra_zones.begin());
}

std::optional<std::uint64_t> camo_number(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || text.size() > 20) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const std::uint64_t d = static_cast<std::uint64_t>(c - '0');
    // Tested before the multiplication, since unsigned arithmetic would wrap silently. With v at
    // 1844674407370955161 a last digit 5 gives exactly UINT64_MAX and passes, while 6 lowers the
    // bound to 1844674407370955160 and is refused.
    if (v > (UINT64_MAX - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  return v;
}

// Joins a finished thread of a load; logs a failure.
void settle_load(FigureLoad& load, content::Content& base) {
  if (load.state != FigureLoadState::Loading || !load.job || !load.job->finished()) return;
  // Failed is set first so that both error branches leave it standing. A failed entry stays in the
  // list and matches later requests, so no new read starts for it until it is evicted or removed.
  load.state = FigureLoadState::Failed;
  auto outcome = load.job->wait();
  load.job.reset();
  if (std::holds_alternative<wardrobe::Panicked>(outcome)) {
    eng::log::warn_to(kLog, "ui: loading {} panicked", load.zone);
  } else if (auto* err = std::get_if<base::Error>(&outcome)) {
    eng::log::warn_to(kLog, "ui: characters from {} unavailable: {}", load.zone, err->to_string());
  } else {
    auto& read = std::get<wardrobe::ReadZones>(outcome);
    auto archives = load.grenmark ? read.archives : base.archives;
    load.content = std::make_unique<content::Content>(content::new_model_spawn_ctx(
        std::make_shared<const std::vector<drelk::Zone>>(std::move(read.zones)), std::move(archives)));
    load.state = FigureLoadState::Loaded;
  }
}

}  // namespace

std::optional<FigureRequest> figure_spec_parse(std::string_view spec) {
  if (spec.size() < 5 || !spec.starts_with("char:")) return std::nullopt;
  std::string_view rest = spec.substr(5);
  const auto bar = rest.find('|');
  const std::string_view key = rest.substr(0, bar);
  FigureRequest out;
  out.row = wardrobe::find_character_by_key(key);
  if (!out.row) return std::nullopt;
  if (bar == std::string_view::npos) return out;
  for (std::string_view field : base::split(rest.substr(bar + 1), '|')) {
    // Only the prefix is cut, so colons in the gun spec survive: gun:m4:silencer gives
    // m4:silencer. An unreadable camo becomes 0 and still replaces an earlier good one.
    if (field.starts_with("gun:")) out.gun = std::string(field.substr(4));
    else if (field.starts_with("camo:")) out.camo = camo_number(field.substr(5)).value_or(0);
  }
  return out;
}

bool figure_pose_thread(FigureLoads& loads, std::string_view spec, const FigureLoadStart& start) {
  const auto request = figure_spec_parse(spec);
  if (!request) return true;
  const wardrobe::CharacterDef& row = *request->row;
  auto it = std::find_if(loads.begin(), loads.end(), [&](const FigureLoad& l) { return same_load(l, row); });
  if (it != loads.end()) {
    // Taken out before the erase, which shifts the later entries and invalidates the iterator.
    // Going to the back keeps the list in order of last request, which the eviction below relies
    // on.
    FigureLoad again = std::move(*it);
    loads.erase(it);
    loads.push_back(std::move(again));
  } else {
    const wardrobe::ZoneSet set = wardrobe::zone_set_of(row);
    FigureLoad load;
    load.zone = set.zone;
    load.extra_zones = set.extra_zones;
    load.grenmark = set.origin;
    load.job = start ? start(set) : wardrobe::start_zone_read(set);
    loads.push_back(std::move(load));
  }
  // Keep at most three, dropping the oldest that is not loading.
  while (loads.size() > 3) {
    auto old = std::find_if(loads.begin(), loads.end(), [](const FigureLoad& l) { return l.state != FigureLoadState::Loading; });
    if (old == loads.end()) break;
    loads.erase(old);
  }
  const FigureLoad& last = loads.back();
  // A failed load and a finished but unjoined job also give true: there is nothing left to wait
  // for, and figure_pose sorts out which it was.
  return last.state != FigureLoadState::Loading || !last.job || last.job->finished();
}

FigureLoad figure_load_remove(FigureLoads& loads, std::size_t index) {
  if (index >= loads.size()) base::panic("figure_load_remove: index past the end of the load list");
  FigureLoad out = std::move(loads[index]);
  loads.erase(loads.begin() + static_cast<std::ptrdiff_t>(index));
  return out;
}

std::optional<eng::Entity> figure_gun_build(eng::Commands& commands, content::Content& content,
                                            gunmodel::GunContentCaches& caches, gunmodel::GunAssetStores stores,
                                            const gunmodel::GunAttach& attach, models::Skeleton& skeleton,
                                            std::string_view spec, gunmodel::GunCamo camo) {
  auto built = gunmodel::build_gun_model(commands, content, caches, stores, attach, skeleton, spec, camo, "worldModel",
                                         gunmodel::installed_catalogs());
  if (!built || built->parts.empty()) return std::nullopt;
  return built->parts.front();
}

PosedFigure figure_pose(eng::Commands& commands, FigureLoads& loads, content::Content& base,
                        content::Content* gun_content, gunmodel::GunContentCaches& caches, FigureStores stores,
                        std::string_view spec, eng::RenderLayers layer, std::uint64_t tag, float fov_y,
                        std::optional<eng::Entity> parent) {
  const auto request = figure_spec_parse(spec);
  if (!request) return {};
  const wardrobe::CharacterDef& row = *request->row;
  auto it = std::find_if(loads.begin(), loads.end(), [&](const FigureLoad& l) { return same_load(l, row); });
  if (it == loads.end()) return {};
  settle_load(*it, base);
  if (it->state != FigureLoadState::Loaded || !it->content) return {};

  eng::Transform at;
  at.translation = {0.0f, -0.9652f, 0.0f};
  // A turn of -90 degrees about Y, which brings the model's +X round to +Z.
  at.rotation = glm::quat(0.70710677f, 0.0f, -0.70710677f, 0.0f);  // w, x, y, z
  const eng::Entity root = commands.spawn(eng::Name{std::string(spec)}, at, eng::Visibility::Inherited, layer, FigureTag{tag});
  if (parent) commands.entity(root).insert(eng::ChildOf{*parent});

  const models::ModelAssets assets{stores.meshes, stores.materials, stores.images, stores.inverse_bindposes,
                                   stores.records};
  models::ModelCache cache;
  // One skeleton is shared by all the character's models, and the gun's hand bone is then looked
  // up in it.
  models::Skeleton skeleton;
  std::size_t spawned = 0;
  for (std::string_view name : row.models()) {
    auto model = models::model_cache_get_or_build(cache, *it->content, name, assets);
    if (!model) continue;
    models::SkeletonSpawnRequest req;
    req.render_layers = std::vector<std::uint64_t>{layer.mask};
    req.model = model;
    req.parent = root;
    models::spawn_skeleton(commands, skeleton, req);
    ++spawned;
  }
  if (spawned == 0) {
    commands.entity(root).despawn();
    return {};
  }
  if (const auto hand = models::skeleton_bone_entity(skeleton, "tag_weapon_right")) {
    content::Content& guns = gun_content ? *gun_content : base;
    figure_gun_build(commands, guns, caches,
                     {stores.meshes, stores.materials, stores.images, stores.inverse_bindposes, stores.camo_materials,
                      stores.custom_camos, stores.records},
                     gunmodel::GunAttach{layer, *hand, *hand}, skeleton, request->gun,
                     gunmodel::GunCamo{static_cast<std::uint32_t>(request->camo)});
  }
  models::Clip stand;
  if (row.grenmark()) stand = grenmark::grenmark_rig_animation(grenmark::grenmark_rig_zone(), "pb_stand_alert");
  if (!stand) stand = models::load_anim_clip(base, "pb_stand_alert");
  models::AnimPlayer animator;
  if (stand) models::animator_play(animator, stand, 0.0f);
  // The skeleton is moved away here, so everything that needs it, the gun included, has to be
  // built before. Without a stand clip the animator goes in with nothing playing.
  commands.entity(root).insert(std::move(animator), std::move(skeleton));
  // The distance at which 1.1176 above and below the centre just fills the vertical view, with
  // fov_y in radians: at 90 degrees the tangent is 1 and the distance 1.1176, at 60 degrees about
  // 1.936.
  return {root, 1.1176f / std::tan(fov_y / 2.0f)};
}

std::pair<float, float> figure_aim_angles(glm::vec3 p, glm::vec3 t) {
  glm::vec3 d(t.x - p.x, t.y + 1.143f - p.y - 1.524f, t.z - p.z);
  const float len = glm::length(d);
  // A zero, infinite or NaN length falls back to the zero vector, which keeps NaN out of both
  // angles; pitch is then 0.
  d = (len > 0.0f && std::isfinite(len)) ? d / len : glm::vec3(0.0f);
  // Yaw 0 looks along -Z and grows towards -X: a target straight along +X gives atan2(-1, -0),
  // which is -pi/2.
  return {std::atan2(-d.x, -d.z), std::asin(d.y)};
}

}  // namespace ui
