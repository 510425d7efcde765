/*
 * Sets the hidden flags of a few reload bones so that they follow the reload of the player who
 * holds the weapon. view_model_parts copies slot, weapon name and reload state from the pawns,
 * then walks the view-model roots, pairs each with a pawn by slot number and lets set_reload_parts
 * write the flags. The system runs after the view models are assembled and animated, so a skeleton
 * built or changed by then gets its flags.
 */
#include "game/viewmodel/parts.hpp"
#include "engine/core/state.hpp"
#include "game/models/skeleton.hpp"
#include "game/pickups/pickup_set.hpp"
#include "game/pickups/pickups.hpp"
#include "game/state/phase.hpp"

#include "game/fx/fx.hpp"
#include "game/player/local_player.hpp"
#include <array>
#include <memory>
#include <vector>

#include "game/fx/order_set.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/state/game_state.hpp"
#include "game/viewmodel/records/root.hpp"
#include "game/viewmodel/viewmodel.hpp"
#include "game/weapons/state.hpp"

namespace viewmodel {

namespace {
constexpr std::array<const char*, 8> kReloadTags = {"tag_speedloader", "tag_bullets", "tag_spent0", "tag_spent1",
                                                     "tag_spent2",      "tag_spent3",  "tag_spent4", "tag_spent5"};
}  // namespace

bool has_reload_parts(std::string_view name) {
  while (name.starts_with("ulkor_")) name.remove_prefix(6);
  return name.starts_with("357magnum");
}

void set_reload_parts(models::Skeleton& skeleton, bool reloading) {
  for (const char* tag : kReloadTags) {
    auto it = skeleton.by_name.find(tag);
    if (it == skeleton.by_name.end()) continue;
    const std::size_t bone = it->second;
    if (reloading) {
      // A bone past the end of the list has no flag to clear, so the list is not lengthened here.
      if (bone < skeleton.hidden.size()) skeleton.hidden[bone] = 0;
    } else {
      // New flags start at 0, so lengthening hides nothing but the tag: with two bones and an
      // empty list, hiding bone 1 gives {0, 1}.
      if (skeleton.hidden.size() < skeleton.bones.size()) skeleton.hidden.resize(skeleton.bones.size(), 0);
      if (bone < skeleton.hidden.size()) skeleton.hidden[bone] = 1;
    }
  }
}

void view_model_parts(eng::World& world) {
  // Each local pawn by its split-screen slot (slot 0 without one).
  struct Pawn {
    std::uint64_t slot;
    std::string name;
    bool reloading;
  };
  std::vector<Pawn> pawns;
  for (auto [e, ws, local_slot] : world.query<weapons::WeaponState, const splitscreen::LocalSlot*>(
           eng::Or<eng::With<splitscreen::LocalSlot>, eng::With<movement::LocalPlayer>>{}))
    if (ws.stats) pawns.push_back({local_slot ? local_slot->slot : 0, ws.stats->name, ws.reloading()});
  for (auto [e, slot, skeleton] :
       world.query<ViewModelSlot, eng::Mut<models::Skeleton>>(eng::With<ViewModelRoot>{})) {
    const Pawn* pawn = nullptr;
    // The first pawn found on a slot wins.
    for (const Pawn& p : pawns)
      if (p.slot == slot.slot) {
        pawn = &p;
        break;
      }
    // Skeletons of other weapons are skipped, so their flags stay as they were.
    if (!pawn || !has_reload_parts(pawn->name)) continue;
    set_reload_parts(skeleton, pawn->reloading);
  }
}

void ViewModelPartsPlugin::build(eng::App& app) {
  app.add_systems(eng::Update, view_model_parts)
      .in_set(state::Step::Effects)
      .after(assemble_view_models)
      .after(animate_view_models)
      .before(pickups::PickupSet::Take)
      .run_if(eng::in_state(GameState::InGame))
      .reads<eng::State<state::GameState>, splitscreen::LocalSlot, viewmodel::ViewModelSlot,
             weapons::WeaponState>()
      .writes<models::Skeleton>()
      .after(fx::FxOrder::FxPlaceMapEffects)
      .after(fx::FxOrder::PlayWeaponEffects)
      .after(fx::FxOrder::FxImpactEffects)
      .after(fx::FxOrder::FxPlaySounds);
}

}  // namespace viewmodel
