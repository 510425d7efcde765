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
      if (!slot || !grenmark::grenmark_gun_content(*slot)) return nullptr;
      return slot->content.get();
    }
    case WeaponSource::Ostvald: {
      auto* slot = world.try_resource_mut<ostvald::MatchContent>();
      if (!slot || !ostvald::ostvald_gun_content(*slot)) return nullptr;
      return slot->content.get();
    }
    case WeaponSource::Sorrel: {
      auto* slot = world.try_resource_mut<sorrelguns::MatchContent>();
      if (!slot || !sorrelguns::sorrel_gun_content(*slot)) return nullptr;
      return slot->content.get();
    }
    case WeaponSource::Harnak: break;
  }
  return base;
}

eng::SystemConfig& writes_gun_contents(eng::SystemConfig& systems) {
  return systems.writes<grenmark::MatchContent, ostvald::MatchContent, sorrelguns::MatchContent>();
}

}  // namespace gunmodel
