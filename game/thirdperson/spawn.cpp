/*
 * Builds a third-person body for each pawn that has no Body component. spawn_bodies first copies
 * those pawns into a list, then picks models for each: the campaign's own list, else a ready
 * wardrobe outfit, else the team's default body and head from zone 0. The chosen models are joined
 * into one skeleton under a new root entity, which is a child of the pawn. Adding Body to the pawn
 * takes it out of the query, so a pawn is built again only after that component is gone.
 */
#include "game/thirdperson/spawn.hpp"

#include <map>
#include <numbers>
#include <variant>

#include <glm/gtc/quaternion.hpp>
#include <spdlog/spdlog.h>

#include "drelk/zone/zone.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/log.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/character_look/character_look.hpp"
#include "game/combat/pawn.hpp"
#include "game/content/content.hpp"
#include "game/models/anim_player.hpp"
#include "game/models/skeleton.hpp"
#include "game/models/zone_model.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/thirdperson/records/body.hpp"
#include "game/thirdperson/clips.hpp"
#include "game/player/local_player.hpp"
#include "game/wardrobe/camera.hpp"
#include "game/wardrobe/wardrobe.hpp"

namespace thirdperson {
namespace {

// The order within these lists doesn't matter, because pick_model_name walks the zone's names
// first and tries every prefix on each.
constexpr std::string_view kAlliesBodies[] = {"body_mp_dez", "body_mp_usmc"};
constexpr std::string_view kAlliesHeads[] = {"head_mp_dez", "head_mp_usmc"};
constexpr std::string_view kAxisBodies[] = {"body_mp_opforce", "body_mp_arab"};
constexpr std::string_view kAxisHeads[] = {"head_mp_opforce", "head_mp_arab"};

}  // namespace

// Returns the first name that has one of the prefixes and contains `preferred`, else the first
// with a prefix alone, else nothing. With "assault" preferred, body_mp_usmc_a followed by
// body_mp_usmc_assault gives the second.
std::optional<std::string> pick_model_name(std::span<const std::string> names, std::span<const std::string_view> prefixes,
                                           std::string_view preferred) {
  std::optional<std::string> first;
  for (const std::string& n : names) {
    bool match = false;
    for (std::string_view p : prefixes) match = match || n.starts_with(p);
    if (!match) continue;
    if (n.find(preferred) != std::string::npos) return n;
    if (!first) first = n;
  }
  return first;
}

// Any team other than 0 gets the axis models. Body and head are picked separately, so one can be
// missing without the other.
TeamModels team_default_models(std::span<const std::string> model_names, std::uint8_t team) {
  const bool allies = team == 0;
  return {pick_model_name(model_names, allies ? std::span(kAlliesBodies) : std::span(kAxisBodies), "assault"),
          pick_model_name(model_names, allies ? std::span(kAlliesHeads) : std::span(kAxisHeads), "headwrap")};
}

// Keeps the zone's asset order, which decides between equal candidates in pick_model_name.
std::vector<std::string> zone_model_names(const drelk::Zone& zone) {
  std::vector<std::string> out;
  for (const auto& a : zone.assets)
    if (const auto* m = drelk::asset_if<drelk::XModelAsset>(&a.value)) out.push_back(m->name);
  return out;
}

// With fewer than two local players the layer is 2 whatever the slot. Otherwise slots 0 to 3 get
// layers 31 to 34, so slot 1 gets 32, and higher slots share 34.
unsigned local_body_layer(std::uint64_t slot, std::uint32_t local_players) {
  return local_players < 2 ? 2u : static_cast<unsigned>(31 + std::min<std::uint64_t>(slot, 3));
}

void spawn_bodies(eng::World& world) {
  // The slot and the local flag come from different components, so one may be set without the
  // other.
  struct Want {
    eng::Entity pawn;
    std::uint8_t team;
    std::string name;
    std::optional<std::uint64_t> slot;
    bool local = false;
    std::vector<std::string> dress;  // the models a campaign soldier wears
  };
  std::vector<Want> wants;
  for (auto [e, pawn, slot, local, dress] :
       world.query<combat::Pawn, const splitscreen::LocalSlot*, const movement::LocalPlayer*, const thirdperson::BodyModels*>(
           eng::Without<thirdperson::Body>{}))
    wants.push_back({e, static_cast<std::uint8_t>(pawn.team), pawn.name, slot ? std::optional(slot->slot) : std::nullopt,
                     local != nullptr, dress ? dress->models : std::vector<std::string>{}});
  // Skips the zone name scan and clip lookup on frames where no pawn needs a body.
  if (wants.empty()) return;

  auto* content = world.try_resource_mut<content::Content>();
  auto* meshes = world.try_resource_mut<eng::Assets<eng::Mesh>>();
  auto* materials = world.try_resource_mut<eng::Assets<eng::StandardMaterial>>();
  auto* images = world.try_resource_mut<eng::Assets<eng::Image>>();
  auto* ibp = world.try_resource_mut<eng::Assets<eng::SkinnedMeshInverseBindposes>>();
  // When this is false no campaign or default model is loaded, but a ready outfit can still be
  // worn, and the root and Body are made either way.
  const bool can_build = content && content->zones && meshes && materials && images && ibp;
  const std::vector<std::string> names =
      content && content->zone_count() > 0 ? zone_model_names(content->zone(0)) : std::vector<std::string>{};
  const std::uint32_t local_players = splitscreen::local_player_count(world);
  const models::Clip stand = body_clip(content, "pb_stand_alert");

  const auto& wardrobe = world.resource<wardrobe::Wardrobe>();
  // The models each pawn's body was last built from, by name: a body built
  // again from the same models (a respawn) is a debug line, a new or changed
  // one an information line.
  auto& last_worn = world.local<std::map<std::string, std::string, std::less<>>>();
  auto cmds = world.commands();
  for (const Want& want : wants) {
    const TeamModels team = team_default_models(names, want.team);
    std::vector<std::shared_ptr<const models::ZoneModel>> worn;
    // A campaign soldier wears the models of its character script.
    if (!want.dress.empty() && can_build) {
      // Names that give no model are skipped. If none loads, `worn` stays empty, BodyModels is
      // left as it was, and the pawn falls through to the wardrobe and team choices.
      for (const std::string& n : want.dress)
        if (auto m = models::zone_model_by_owned_name(
                *content, n, {*meshes, *materials, *images, *ibp, models::asset_records_of(world)}))
          worn.push_back(m);
      if (!worn.empty()) cmds.entity(want.pawn).insert(thirdperson::BodyModels{want.dress, true});
    }
    // The worn character when its outfit is ready; else the team's default,
    // marked provisional while the character's zones are still being read.
    const bool dressed = !worn.empty();
    bool grenmark_rig = false;
    if (const auto* outfit =
            !dressed ? wardrobe::ready_outfit(wardrobe, want.name, want.team, want.local) : nullptr) {
      worn = *outfit;
      // Looked up with the same name, team and local flag as the outfit, so the rig flag describes
      // the character actually worn.
      const auto* row = wardrobe::worn_character(wardrobe, want.name, want.team, want.local);
      grenmark_rig = row && row->grenmark();
    } else if (!dressed && wardrobe::outfit_pending(wardrobe, want.name, want.team, want.local))
      cmds.entity(want.pawn).insert(wardrobe::Provisional{});
    // Also reached by a pawn just marked provisional, which wears the default meanwhile.
    if (worn.empty() && can_build)
      for (const auto& n : {team.body, team.head})
        if (n)
          if (auto m = models::spawn_zone_model(*content, *n,
                                                {*meshes, *materials, *images, *ibp, models::asset_records_of(world)}))
            worn.push_back(m);

    eng::Transform tf;
    // A quarter turn about y, which points the model's +x axis along the pawn's -z.
    tf.rotation = glm::angleAxis(std::numbers::pi_v<float> / 2.0f, glm::vec3(0, 1, 0));
    const eng::Entity root = cmds.spawn(eng::Name{"body"}, tf, eng::Visibility::Inherited, thirdperson::BodyOwner{want.pawn},
                                        eng::ChildOf{want.pawn});
    // Stays unset for pawns without a local slot, so their meshes request no special layer.
    std::optional<std::vector<std::uint64_t>> layers;
    if (want.slot) layers = std::vector<std::uint64_t>{eng::RenderLayers::layer(local_body_layer(*want.slot, local_players)).mask};
    models::Skeleton skeleton;
    std::vector<eng::Entity> body_meshes;
    // Every model goes into the same skeleton, so a single animator on the root drives body, head
    // and any other part.
    for (const auto& model : worn) {
      models::SkeletonSpawnRequest req;
      req.render_layers = layers;
      req.model = model;
      req.parent = root;
      for (eng::Entity m : models::spawn_skeleton(cmds, skeleton, req)) body_meshes.push_back(m);
    }
    // Must come before body_meshes is moved into LocalBody below.
    character_look::charlook_mark_entities(world, cmds, body_meshes);
    models::AnimPlayer animator;
    // A Grenmark body needs its starting clip looked up for its own rig; the others share the one
    // found before the loop.
    const models::Clip first = grenmark_rig ? body_clip(content, "pb_stand_alert", body_rig(true)) : stand;
    if (first) models::animator_play(animator, first, 0.0f);
    std::string worn_names;
    // The newline after each name keeps lists apart that would otherwise join into the same text,
    // such as "ab", "c" and "a", "bc".
    for (const auto& model : worn) worn_names += model->name + '\n';
    // try_emplace leaves an existing entry untouched, so known->second still holds the previous
    // build's names for the comparison, and is overwritten only afterwards. The key is the pawn's
    // name, so pawns with equal names share an entry.
    auto [known, fresh] = last_worn.try_emplace(want.name, worn_names);
    const bool changed = fresh || known->second != worn_names;
    known->second = std::move(worn_names);
    // The bone and mesh counts are read here because the skeleton and the mesh list are moved away
    // below.
    eng::log::log_to(changed ? eng::log::Level::Info : eng::log::Level::Debug, {},
                     "thirdperson: body for {} ({} bones, {} meshes)", want.name, skeleton.bones.size(), body_meshes.size());
    cmds.entity(root).insert(std::move(animator), std::move(skeleton));
    if (grenmark_rig) cmds.entity(root).insert(thirdperson::GrenmarkRig{});
    if (want.slot) cmds.entity(root).insert(wardrobe::camera::LocalBody{*want.slot, std::move(body_meshes)});
    // Added even when no model was found, so such a pawn keeps an empty body instead of being
    // built again every frame.
    cmds.entity(want.pawn).insert(thirdperson::Body{root});
  }
}

}  // namespace thirdperson
