// Corpses: when a dead pawn is alive again, its ragdolled body is cut loose
// into the world and the pawn gets a fresh body; the oldest corpses go when
// there are more than the player allows.
#include <algorithm>
#include <cmath>
#include <compare>
#include <limits>

#include "engine/core/hierarchy.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/combat/dead.hpp"
#include "game/ragdoll/ragdoll.hpp"
#include "game/ragdoll/systems.hpp"
#include "game/settings/settings.hpp"
#include "game/wardrobe/camera.hpp"

namespace ragdoll {

// NaN, zero and negative limits all mean no corpses, and a fraction is cut off, so 2.9 allows 2.
// Huge limits are pinned to the largest count, because casting a float beyond that range is
// undefined.
std::size_t corpse_limit_count(float limit) {
  if (std::isnan(limit) || limit <= 0.0f) return 0;
  if (limit >= static_cast<float>(std::numeric_limits<std::size_t>::max())) return std::numeric_limits<std::size_t>::max();
  return static_cast<std::size_t>(limit);
}

// Only corpses already lying in the world are returned. With 5 existing, 2 fresh and a limit of 4,
// the excess is 3, so the three oldest go. With 2 existing, 1 fresh and a limit of 0, the excess
// is 3 but only the two existing ones go.
std::vector<eng::Entity> corpses_to_evict(std::vector<CorpseAge> existing, std::size_t fresh, std::size_t limit) {
  std::vector<eng::Entity> out;
  const std::size_t total = existing.size() + fresh;
  if (limit >= total) return out;
  // strong_order gives even NaN times a fixed place, where a plain < would break the ordering the
  // sort relies on.
  std::stable_sort(existing.begin(), existing.end(), [](const CorpseAge& a, const CorpseAge& b) {
    return std::strong_order(a.since, b.since) < 0;
  });
  const std::size_t excess = total - limit;
  for (std::size_t i = 0; i < existing.size() && out.size() < excess; ++i) out.push_back(existing[i].entity);
  return out;
}

void detach_corpses(eng::World& world) {
  const float now = world.resource<eng::Time>().elapsed_secs();
  std::vector<CorpseAge> existing;
  for (auto [e, corpse] : world.query<Corpse>()) existing.push_back({e, corpse.since});

  auto cmds = world.commands();
  std::size_t fresh = 0;
  for (auto [pawn, body, pawn_tf] :
       world.query<thirdperson::Body, const eng::GlobalTransform*>(eng::Without<movement::Dead>{})) {
    const eng::Entity b = body.root;
    const auto* local = world.get<eng::Transform>(b);
    if (!local) continue;
    const bool pending = world.has<Pending>(b);
    if (!pending && !world.has<Ragdoll>(b)) continue;

    // The body's transform was relative to the pawn, so its world placement is worked out before
    // the parent link goes; otherwise the body would jump.
    const eng::Transform placed = pawn_tf ? pawn_tf->mul_transform(*local).compute_transform() : *local;
    cmds.entity(b).remove<eng::ChildOf>();
    cmds.entity(b).insert(placed, Corpse{now});
    // A ragdoll that had not started goes limp at once, without its push.
    if (pending) cmds.entity(b).insert(Pending{Points{}, std::nullopt, now});
    if (const auto* own = world.get<wardrobe::camera::LocalBody>(b)) {
      for (eng::Entity m : own->meshes) cmds.entity(m).insert(eng::RenderLayers::layer(0));
      cmds.entity(b).remove<wardrobe::camera::LocalBody>();
    }
    // Without its Body the pawn no longer matches this query, so one body is detached only once.
    cmds.entity(pawn).remove<thirdperson::Body>();
    ++fresh;
  }

  const float limit = settings::settings_of(world).corpse_limit;
  for (eng::Entity e : corpses_to_evict(std::move(existing), fresh, corpse_limit_count(limit))) cmds.despawn(e);
}

}  // namespace ragdoll
