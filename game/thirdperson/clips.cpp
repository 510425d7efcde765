/*
 * Finds the decoded clip for an animation name and picks the source by the name and the body's
 * rig. Cover names go to a process-wide cache that is tied to one loaded library; other names try
 * the rig, then the content.
 */
#include "game/thirdperson/clips.hpp"

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "drelk/xanim/generic.hpp"
#include "game/content/content.hpp"
#include "game/cover/anims.hpp"
#include "game/grenmark/zones.hpp"

namespace thirdperson {
namespace {

struct CoverClips {
  std::mutex lock;
  std::shared_ptr<const drelk::Zone> zone;  // the library the cache was filled from
  std::unordered_map<std::string, models::Clip> cache;
};
CoverClips& cover_clips() {
  static CoverClips clips;
  return clips;
}

}  // namespace

models::Clip cover_anim_clip(std::string_view name) {
  std::shared_ptr<const drelk::Zone> zone = cover::cover_anims_zone();
  // Returns before the cache is touched, so a name asked for too early is not remembered as a
  // miss.
  if (!zone) return nullptr;
  CoverClips& clips = cover_clips();
  std::lock_guard guard(clips.lock);
  // Another library makes every cached clip stale. Holding the old pointer also keeps its address
  // from being reused, so the comparison cannot match by accident.
  if (clips.zone != zone) {
    clips.cache.clear();
    clips.zone = zone;
  }
  const std::string key(name);
  if (auto it = clips.cache.find(key); it != clips.cache.end()) return it->second;
  models::Clip clip;
  if (const drelk::GenericAsset* anim = cover::cover_anim_lookup(name)) {
    auto decoded = drelk::decode_xanim_parts(name, anim->value, zone->script_strings);
    if (decoded) clip = std::make_shared<const drelk::DecodedAnim>(std::move(*decoded));
  }
  // A failed decode is stored as null too and is not tried again.
  clips.cache.emplace(key, clip);
  return clip;
}

models::Clip body_clip(content::Content* content, std::string_view name, const grenmark::GrenmarkRigZone* rig) {
  if (cover::is_cover_anim(name)) return cover_anim_clip(name);
  if (rig)
    if (models::Clip clip = grenmark::grenmark_rig_animation(rig, name)) return clip;
  if (content == nullptr) return nullptr;
  return models::load_anim_clip(*content, name);
}

const grenmark::GrenmarkRigZone* body_rig(bool on_grenmark_rig) {
  return on_grenmark_rig ? grenmark::grenmark_rig_zone_if_read() : nullptr;
}

}  // namespace thirdperson
