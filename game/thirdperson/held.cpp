/*
 * Keeps the model in each body's right hand in step with what its pawn holds. `hold_world_guns`
 * first copies what each pawn holds, then goes through the bodies: it strips the gun from dead
 * ones, skips those whose weapon is unchanged, and rebuilds the rest. Gun bones are appended to
 * the body's own skeleton, and `HeldGun` on the body's root remembers the length before them, so
 * that truncating to it takes the gun off again. The skeleton, the animation player's bone maps
 * and the local body's mesh list all have to follow each change.
 */
#include "game/thirdperson/held.hpp"

#include <algorithm>

#include <spdlog/spdlog.h>

#include "engine/core/hierarchy.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/combat/dead.hpp"
#include "game/content/content.hpp"
#include "game/grenades/grenades.hpp"
#include "game/gunmodel/builder.hpp"
#include "game/gunmodel/content_for.hpp"
#include "game/gunmodel/sources.hpp"
#include "game/gunmodel/world_camos.hpp"
#include "game/loadout/loadout.hpp"
#include "game/models/anim_player.hpp"
#include "game/models/skeleton.hpp"
#include "game/models/zone_model.hpp"
#include "game/thirdperson/records/body.hpp"
#include "game/wardrobe/camera.hpp"
#include "game/weapons/state.hpp"

namespace thirdperson {
namespace {

// The content a gun's model comes from: an optional game's by the name's
// prefix (none while that content is not loaded), else the base game's.
content::Content* gun_content_for(eng::World& world, std::string_view gun) {
  return gunmodel::gun_content_for(world, gun, world.try_resource_mut<content::Content>());
}

// Needed after each change to the skeleton's bone list, as the maps were filled for the list as it
// was before.
void clear_bindings(models::AnimPlayer& p) {
  p.bone_map.clear();
  p.prev_bone_map.clear();
}

void despawn_all(eng::Commands& cmds, const thirdperson::HeldGun& held) {
  for (eng::Entity e : held.meshes) cmds.despawn(e);
  for (eng::Entity e : held.bones) cmds.despawn(e);
}

}  // namespace

void skeleton_truncate(models::Skeleton& skeleton, std::size_t length) {
  if (skeleton.bones.size() <= length) return;
  skeleton.bones.resize(length);
  // The names map to bone indexes, so entries at or past the cut would point outside the shortened
  // list.
  std::erase_if(skeleton.by_name, [&](const auto& kv) { return kv.second >= length; });
  if (skeleton.hidden.size() > length) skeleton.hidden.resize(length);
}

void retain_not_in(std::vector<eng::Entity>& list, const std::vector<eng::Entity>& other) {
  std::erase_if(list, [&](eng::Entity e) { return std::find(other.begin(), other.end(), e) != other.end(); });
}

// With a `known` that accepts only "peskar_abc", "peskar_abc_gl_reflex_mp" loses "_mp", the search
// starts after "peskar_", and the result is "peskar_abc:gl+reflex".
std::string spec_from_definition_name(std::string_view name, const std::function<bool(std::string_view)>& known) {
  while (name.ends_with("_mp")) name.remove_suffix(3);
  // An optional game's prefix belongs to the gun's name.
  std::size_t from = 0;
  // The size check leaves a name that is nothing but the prefix alone. The prefixes exclude one
  // another, so at most one sets `from`.
  for (std::string_view prefix : {"peskar_", "ulkor_", "tosvik_"})
    if (name.starts_with(prefix) && name.size() > prefix.size()) from = prefix.size();
  std::size_t cut = name.find('_', from);
  if (known)
    for (std::size_t at = cut;; at = name.find('_', at + 1)) {
      if (known(name.substr(0, at))) {
        cut = at;
        break;
      }
      // The whole name has just been tried and refused, so `cut` stays at the first underscore.
      // Going on would be wrong as well: npos + 1 wraps to 0 and the search would start over.
      if (at == std::string_view::npos) break;
    }
  std::string spec(name.substr(0, cut));
  spec += ':';
  // The whole name is the gun; the colon stays, with no attachments after it.
  if (cut == std::string_view::npos) return spec;
  std::string_view rest = name.substr(cut + 1);
  bool first = true;
  while (true) {
    const std::size_t next = rest.find('_');
    if (!first) spec += '+';
    spec += rest.substr(0, next);
    first = false;
    if (next == std::string_view::npos) break;
    rest.remove_prefix(next + 1);
  }
  return spec;
}

void hold_world_guns(eng::World& world) {
  struct Pawn {
    eng::Entity root;
    weapons::WeaponRef held;
    bool grenade = false, dead = false;
    std::string spec;
    std::uint32_t camo = 0;
  };
  // Collected first, so that the query is finished before the second loop changes skeletons and
  // queues spawns.
  std::vector<Pawn> pawns;
  for (auto [e, body, ws, loadout, offhand, dead] :
       world.query<thirdperson::Body, const weapons::WeaponState*, const loadout::Loadout*, const grenades::Offhand*,
                   const movement::Dead*>()) {
    Pawn p;
    p.root = body.root;
    p.dead = dead != nullptr;
    // The grenade replaces the gun only in these two phases; in any other the pawn shows its
    // weapon again.
    if (offhand && offhand->weapon &&
        (offhand->phase == grenades::Phase::Pin || offhand->phase == grenades::Phase::Hold)) {
      p.held = offhand->weapon;
      p.grenade = true;
    } else if (ws) {
      p.held = ws->stats;
    }
    if (p.held && !p.grenade) {
      // Only a gun from the pawn's own loadout has a spec and a camo here. Others keep an empty
      // spec and camo 0, and get their spec from the name later.
      const loadout::ClassGun* slot = loadout ? loadout::loadout_slot_of_def(*loadout, p.held.get()) : nullptr;
      if (slot && !slot->spec.empty()) {
        p.spec = slot->spec;
        p.camo = static_cast<std::uint32_t>(slot->camo);
      }
    }
    pawns.push_back(std::move(p));
  }
  if (pawns.empty()) return;
  // Held without a slot's spec: the spec from the definition's name, a gun
  // being known when its content has a model for it.
  const auto known = [&world](std::string_view gun) {
    const content::Content* c = gun_content_for(world, gun);
    if (!c || !c->zones) return false;
    const std::string spec = std::string(gun) + ":";
    return gunmodel::resolve_gun_model(gunmodel::installed_catalogs(), *c->zones, gunmodel::split_weapon_spec(spec), 0,
                                       "worldModel", false)
        .has_value();
  };

  auto* meshes = world.try_resource_mut<eng::Assets<eng::Mesh>>();
  auto* materials = world.try_resource_mut<eng::Assets<eng::StandardMaterial>>();
  auto* images = world.try_resource_mut<eng::Assets<eng::Image>>();
  auto* ibp = world.try_resource_mut<eng::Assets<eng::SkinnedMeshInverseBindposes>>();
  auto* camo_materials = world.try_resource_mut<eng::Assets<gunmodel::CamoMaterial>>();
  gunmodel::WorldCamos& camos = world.resource_mut<gunmodel::WorldCamos>();
  const gunmodel::CamoTable custom_camos = gunmodel::custom_camos_of(world);
  auto cmds = world.commands();
  for (const Pawn& p : pawns) {
    auto* skeleton = world.get_mut<models::Skeleton>(p.root);
    auto* animator = world.get_mut<models::AnimPlayer>(p.root);
    if (skeleton == nullptr || animator == nullptr) continue;
    const thirdperson::HeldGun* held = world.get<thirdperson::HeldGun>(p.root);

    if (p.dead) {
      // The record put in below lists no bones, so a dead body is stripped once and not every
      // frame.
      if (held && !held->bones.empty()) {
        despawn_all(cmds, *held);
        skeleton_truncate(*skeleton, held->skeleton_len);
        clear_bindings(*animator);
        thirdperson::HeldGun empty;
        // The body's own length is kept, so a later truncation still cuts at the right bone.
        empty.skeleton_len = held->skeleton_len;
        // `held` points at the component in the world, so everything read from it comes before the
        // insert that replaces it.
        if (auto* local = world.get_mut<wardrobe::camera::LocalBody>(p.root)) retain_not_in(local->meshes, held->meshes);
        cmds.entity(p.root).insert(std::move(empty));
      }
      continue;
    }
    // The common case each frame: the same weapon is still in hand and nothing is rebuilt.
    if (held && held->weapon == p.held) continue;
    if (!p.held || !meshes || !materials || !images || !ibp) continue;
    const std::string spec = p.grenade || !p.spec.empty() ? p.spec : spec_from_definition_name(p.held->name, known);

    // What to build, and from which content; try again next frame when it cannot be built yet.
    content::Content* content = nullptr;
    std::string_view gun;
    if (p.grenade) {
      content = world.try_resource_mut<content::Content>();
    } else {
      gun = gunmodel::split_weapon_spec(spec).weapon;
      content = gun_content_for(world, gun);
    }
    if (content == nullptr || !content->zones) continue;
    std::shared_ptr<const models::ZoneModel> grenade_model;
    if (p.grenade) {
      grenade_model = models::spawn_zone_model(*content, p.held->world_model,
                                               {*meshes, *materials, *images, *ibp, models::asset_records_of(world)});
      if (!grenade_model) continue;
    } else if (!camo_materials) {
      continue;
    }
    // The last check that can give up. All of them come before the old model is dropped, so a body
    // keeps its old gun until the new one can be built.
    const auto tag = models::skeleton_bone_entity(*skeleton, "tag_weapon_right");
    if (!tag) continue;

    // Drop the old model's bones, then build the new one under the weapon tag.
    if (held) {
      despawn_all(cmds, *held);
      skeleton_truncate(*skeleton, held->skeleton_len);
    }
    // Where the new bones will start. With 60 body bones and a 12-bone gun this is 60, the gun
    // takes 60 to 71, and the next change cuts back to 60.
    const std::size_t base_len = skeleton->bones.size();
    auto* local = world.get_mut<wardrobe::camera::LocalBody>(p.root);
    std::optional<eng::RenderLayers> layers;
    // The new meshes take the render layers of the local body's first mesh, so that they show in
    // the same views as the rest of it.
    if (local && !local->meshes.empty())
      if (const auto* l = world.get<eng::RenderLayers>(local->meshes.front())) layers = *l;
    std::vector<eng::Entity> new_meshes;
    if (p.grenade) {
      models::SkeletonSpawnRequest req;
      if (layers) req.render_layers = std::vector<std::uint64_t>{layers->mask};
      req.model = grenade_model;
      req.parent = *tag;
      new_meshes = models::spawn_skeleton(cmds, *skeleton, req);
    } else {
      // `camo_materials` cannot be null here: the gun path has already skipped the body without
      // it.
      gunmodel::GunAssetStores stores{
          *meshes, *materials, *images, *ibp, *camo_materials, custom_camos, models::asset_records_of(world)};
      auto built = gunmodel::build_gun_model(cmds, *content, camos.caches, stores,
                                             gunmodel::GunAttach{layers, *tag, *tag, true}, *skeleton, spec,
                                             gunmodel::GunCamo{p.camo}, "worldModel", gunmodel::installed_catalogs());
      if (built) new_meshes = built->parts;
      else spdlog::debug("thirdperson: no world model for {}", spec);
    }
    thirdperson::HeldGun next;
    // Recorded even when no gun model was built, so a weapon without one is not tried again every
    // frame.
    next.weapon = p.held;
    next.skeleton_len = base_len;
    for (std::size_t i = base_len; i < skeleton->bones.size(); ++i) next.bones.push_back(skeleton->bones[i].entity);
    next.meshes = std::move(new_meshes);
    if (local) {
      // The old gun's meshes leave the list before the new ones join; otherwise it would keep
      // despawned entities.
      if (held) retain_not_in(local->meshes, held->meshes);
      local->meshes.insert(local->meshes.end(), next.meshes.begin(), next.meshes.end());
    }
    clear_bindings(*animator);
    cmds.entity(p.root).insert(std::move(next));
  }
}

}  // namespace thirdperson
