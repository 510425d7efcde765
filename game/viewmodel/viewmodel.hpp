#pragma once
// The first-person view model: per local player slot, the hands holding the
// gun in hand (built by the gun-model builder), under the slot's world
// camera on the slot's view-model render layer, rebuilt whenever the shown
// weapon changes and posed every frame.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/app.hpp"
#include "engine/core/world.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/gunmodel/builder.hpp"
#include "game/gunmodel/held.hpp"
#include "game/killstreaks/killstreaks.hpp"
#include "game/models/skeleton.hpp"
#include "game/viewmodel/records/root.hpp"
#include "game/viewmodel/anim.hpp"
#include "game/viewmodel/pose.hpp"

namespace weapons {
struct WeaponState;
}
namespace ostvald {
struct OstvaldCatalog;
}
namespace movement {
struct Mover;
}

namespace viewmodel {

// On the view model's root (game/viewmodel/records/root.hpp).
using viewmodel::ViewModelRoot;
using viewmodel::ViewModelSlot;
// The weapon definition record and the worn arms model the tree was built
// for, compared by identity.
struct BuiltFor {
  const void* weapon = nullptr;
  const void* arms = nullptr;
};

// Whether a call-in's hand phase shows the item (else the pawn's gun).
bool item_in_hand(killstreaks::hands::HandsPhase phase);

// Layer 1 for slot 0, 27 plus the slot for the others.
unsigned view_model_layer(std::uint64_t slot);
// The spec of a weapon shown without a loadout: the internal name without its trailing "_mp"s, and a colon.
std::string spec_of_internal_name(std::string_view name);
// The hands models tried in order, and the fallback.
std::span<const std::string_view> hands_models();
inline constexpr std::string_view kFallbackHands = "viewmodel_base_viewhands";

// Hands holding a gun under `root` on `layers`: the worn character's arms
// when given, else the first of `hands` any zone of `content` holds (else
// the fallback), as a skeleton whose meshes are marked for the soldiers'
// look, and the gun of
// `spec` built on its "tag_weapon" bone, from `gun_content` when given (an
// optional game's gun content) else from `content`. The caller inserts the
// skeleton on the root. `look_mode` is the world's view mode of the
// soldiers' look (character_look::ViewMode).
struct HandsAndGun {
  models::Skeleton skeleton;
  std::optional<std::string> hands;  // none when no hands model loaded
  bool gun = false;
};
HandsAndGun spawn_hands_and_gun(eng::Commands& cmds, std::string_view look_mode, content::Content& content, gunmodel::GunContentCaches& caches,
                                const gunmodel::GunAssetStores& stores, eng::Entity root, const eng::RenderLayers& layers,
                                std::span<const std::string_view> hands, std::string_view spec, gunmodel::GunCamo camo,
                                content::Content* gun_content = nullptr,
                                std::shared_ptr<const models::ZoneModel> worn_arms = nullptr);

// Component on a local pawn: what the first-person feel and the live hands
// add to this frame's pose (the feel's gun sway and bob, then the live
// hands' whole-view turn and shift, degrees then units), written by their
// own systems before the pose; a pawn without it adds nothing.
struct FeelOffsets {
  std::array<float, 6> feel{};
  bool live_hands_active = false;
  float live_hands_idle_weight = 0.0f;
};
// Component on a local pawn whose view model is put away while the player
// watches something else (the headquarters' supply reveal).
struct PutAway {};

// A camera drawing the view-model layer over the world camera, spawned under
// the world camera of a slot that has none yet.
struct ViewModelCamera {
  std::uint64_t slot = 0;
};

void assemble_view_models(eng::World& world);
// The sprint pose of a weapon by its internal name: only Ostvald weapons
// ("ulkor_" names) have one, read from their weapon file (that of the name
// without the prefix, else that of the longest catalogue gun the name
// continues with an underscore); every other weapon gets none.
WeaponMotion view_model_sprint_pose(std::string_view name);
WeaponMotion view_model_sprint_pose_in(const ostvald::OstvaldCatalog* catalog, std::string_view name);
// TARNWICK_DUMMY or TARNWICK_DUMMY_AT set: the view models are hidden.
bool view_model_hidden_by_switches();
// Resource: while present, the view models are hidden (a run that films
// bodies from outside inserts it).
struct ViewModelsHidden {};
// Each frame, which clip the view model plays, its aim layer, whether it is
// shown, and the inspect request.
void animate_view_models(eng::World& world);
// What the pose reads of a local pawn: its movement, the weapon's kick, aim
// and laser-aim fractions, and the idle, bob and sprint values of the weapon in hand.
PoseInputs pose_inputs(const weapons::WeaponState& ws, const movement::Mover& mover);
void pose_view_models(eng::World& world);

struct ViewModelPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace viewmodel
