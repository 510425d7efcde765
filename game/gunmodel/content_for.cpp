/*
 * Routes a weapon to the content slot of the optional game its name belongs to, with the base
 * game's content as the fallback for its own weapons only. An optional game's weapon never falls
 * back to `base`: callers get null and can ask gun_content_loading whether to try again later.
 */
#include "game/gunmodel/content_for.hpp"

#include "engine/core/schedule.hpp"
#include "game/grenmark/grenmark.hpp"
#include "game/gunmodel/sources.hpp"
#include "game/ostvald/ostvald.hpp"
#include "game/sorrel/sorrel.hpp"

namespace gunmodel {

content::Content* gun_content_for(eng::World& world, std::string_view weapon, content::Content* base) {
  switch (weapon_source(weapon)) {
    case WeaponSource::Grenmark: {
      auto* slot = world.try_resource_mut<grenmark::MatchContent>();
      // This call decides whether the content is ready, so it comes before the pointer is taken;
      // the slot keeps ownership.
      if (!slot || !grenmark::grenmark_gun_content(*slot)) return nullptr;
      return slot->content.get();
    }
    case WeaponSource::Ostvald: {
      auto* slot = world.try_resource_mut<ostvald::MatchContent>();
      if (!slot || !ostvald::ostvald_gun_content(*slot)) return nullptr;
      return slot->content.get();
    }
    case WeaponSource::Sorrel: {
      auto* slot = world.try_resource_mut<sorrel::MatchContent>();
      if (!slot || !sorrel::sorrel_gun_content(*slot)) return nullptr;
      return slot->content.get();
    }
    case WeaponSource::Harnak: break;
  }
  return base;
}

bool gun_content_loading(eng::World& world, std::string_view weapon) {
  const content::GunContentSlot* slot = nullptr;
  switch (weapon_source(weapon)) {
    case WeaponSource::Grenmark: slot = world.try_resource<grenmark::MatchContent>(); break;
    case WeaponSource::Ostvald: slot = world.try_resource<ostvald::MatchContent>(); break;
    case WeaponSource::Sorrel: slot = world.try_resource<sorrel::MatchContent>(); break;
    case WeaponSource::Harnak: break;
  }
  // False as well for base-game weapons, an absent slot and a loader in any state but Running.
  return slot && slot->state == content::GunContentSlot::State::Running;
}

eng::SystemConfig& writes_gun_contents(eng::SystemConfig& systems) {
  return systems.writes<grenmark::MatchContent, ostvald::MatchContent, sorrel::MatchContent>();
}

}  // namespace gunmodel
