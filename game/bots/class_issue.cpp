#include "game/bots/class_issue.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "game/combat/dead.hpp"
#include "game/combat/pawn.hpp"
#include "game/content/content.hpp"
#include "game/state/current_map.hpp"
#include "game/bots/night_vision_mark.hpp"
#include "game/loadout/loadout.hpp"
#include "game/tune/map_look.hpp"

namespace bots {
namespace {

// The night maps of the installed game, by key: the first always, the
// second while a showcase climate preset is active. Empty keys match no map.
constexpr std::array<std::string_view, 2> kNightMaps = {"", ""};

}  // namespace

bool same_unbuildable_try(const UnbuildableClass& last, std::span<const ClassGun> guns,
                          const std::shared_ptr<const std::vector<drelk::Zone>>& zones) {
  // A weak pointer keeps its control block, so a later zone list never
  // compares as the one tried even at a reused address.
  const bool same_zones = zones && !last.zones.expired() && !last.zones.owner_before(zones) &&
                          !zones.owner_before(last.zones);
  return same_zones && std::equal(last.guns.begin(), last.guns.end(), guns.begin(), guns.end());
}

bool bot_night_map(std::string_view map, bool showcase_active) {
  if (map.empty()) return false;
  if (!kNightMaps[0].empty() && map == kNightMaps[0]) return true;
  return !kNightMaps[1].empty() && map == kNightMaps[1] && showcase_active;
}

std::optional<ClassRecord> bot_class_for_issue(const ClassRecord& cls, bool night,
                                               const std::function<bool(std::string_view)>& buildable) {
  ClassRecord out = cls;
  for (auto& gun : out.guns)
    if (!buildable(gun.spec))
      if (auto colon = gun.spec.find(':'); colon != std::string::npos) gun.spec.resize(colon);
  std::erase_if(out.guns, [&](const auto& gun) { return !buildable(gun.spec); });
  if (out.guns.empty()) return std::nullopt;
  if (night)
    for (auto& gun : out.guns) gun.spec = loadout::weapon_spec_with_irlaser(gun.spec, true);
  return out;
}

namespace {

std::string class_guns_text(const ClassRecord& cls) {
  std::string out;
  for (const ClassGun& g : cls.guns) out += (out.empty() ? "" : " ") + g.spec;
  return out;
}

// The bots already told of: a class none of whose guns this installation
// builds is said once, and tried again only when its guns or the zones change.
struct IssueNotes {
  std::map<eng::Entity, UnbuildableClass> unarmed;
};

}  // namespace

void bots_issue_pawn_class(eng::World& world) {
  const auto* content = world.try_resource<content::Content>();
  if (!content || !content->zones) return;
  const bool night = bot_night_map(state::current_map_name(), tune::preset_in_force(world) != nullptr);
  const std::span<const drelk::Zone> zones(*content->zones);
  auto buildable = [&](std::string_view spec) {
    loadout::ClassGun g;
    g.spec = std::string(spec);
    return !loadout::resolve_class_guns(zones, std::span(&g, 1), {}).empty();
  };
  IssueNotes& notes = world.local<IssueNotes>();
  for (auto [e, bot, pawn] :
       world.query<Bot, const combat::Pawn*>(eng::Without<loadout::PawnClass>{}, eng::Without<movement::Dead>{})) {
    auto told = notes.unarmed.find(e);
    if (told != notes.unarmed.end() && same_unbuildable_try(told->second, bot.class_record.guns, content->zones))
      continue;
    auto cls = bot_class_for_issue(bot.class_record, night, buildable);
    if (!cls) {
      if (told == notes.unarmed.end())
        eng::log::warn(
            "bots: {} gets no class: none of its guns ({}) can be built on this install; it keeps the stock weapon",
            pawn ? pawn->name : "a bot", class_guns_text(bot.class_record));
      notes.unarmed[e] = UnbuildableClass{bot.class_record.guns, content->zones};
      continue;
    }
    notes.unarmed.erase(e);
    if (night) world.commands().insert(e, bots::BotNightVision{});
    world.commands().insert(e, std::move(*cls));
  }
}

}  // namespace bots
