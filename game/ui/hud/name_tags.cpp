/*
 * Decides once a frame which pawns carry a name tag in each local view, and draws one view's tags
 * on request. hud_name_tags gathers the shown living pawns once, then for each slot camera tests
 * sight by ray, feeds the result into a Sighting and turns that into an opacity. sighting_update
 * has to run before name_tag_alpha in a frame, because the opacity comes from the times it has
 * just stored. Sightings persist in NameTagStore between frames, while its tag list is replaced
 * whole.
 */
#include "game/ui/hud/name_tags.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/core/world.hpp"
#include "engine/physics/plugin.hpp"
#include "game/bots/bot.hpp"
#include "game/bots/record.hpp"
#include "game/combat/dead.hpp"
#include "game/combat/hitbox.hpp"
#include "game/combat/match_rules.hpp"
#include "game/combat/pawn.hpp"
#include "game/dev/dev.hpp"
#include "game/movement/mover.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/splitscreen/slot_camera.hpp"
#include "game/ui/records/shown_names.hpp"

namespace ui::hud {

namespace {

constexpr float kAimReach = 208.0768f;  // 8192 inches
constexpr float kTeammateReach = 254.0f;
constexpr float kAnchorLift = 0.1778f;  // 7 inches over the eyes

// One pawn as gathered for the current frame and shared by the loop over the views. It holds
// pointers, not copies, so it must not be kept beyond the hud_name_tags call that built it.
struct PawnView {
  eng::Entity e;
  const combat::Pawn* pawn;
  glm::vec3 anchor;
  const bots::Bot* bot;
  std::string name;  // a local player's is the profile's, as the feed shows it
};

// The first hit along a ray that is not a hit location of one of `skip`'s pawns.
std::optional<eng::physics::RayHit> first_hit(const eng::World& world, const eng::physics::SpatialQuery& space,
                                              glm::vec3 from, glm::vec3 dir, float reach,
                                              std::initializer_list<eng::Entity> skip) {
  eng::physics::QueryFilter filter;
  filter.predicate = [&](eng::Entity body) {
    // A body without a Hitbox, such as a wall, stops the ray. Hitboxes are passed through only
    // when their pawn is in `skip`, so other pawns still block.
    const auto* box = world.get<combat::Hitbox>(body);
    return !box || std::find(skip.begin(), skip.end(), box->pawn) == skip.end();
  };
  return space.cast_ray(eng::physics::Ray{from, dir, reach, true}, filter);
}

}  // namespace


void sighting_update(Sighting& s, bool visible_now, float now) {
  if (visible_now) {
    // Only the change from unseen to seen restarts the clock, so last_seen - first_seen is the
    // length of the current unbroken hold, which enemy tags depend on.
    if (!s.visible) s.first_seen = now;
    s.last_seen = now;
  }
  s.visible = visible_now;
}

std::optional<float> name_tag_alpha(const Sighting& s, bool enemy, float now) {
  const float e = now - s.last_seen;
  float alpha;
  if (enemy) {
    // The comparisons are negated so that a NaN time also gives no tag. An enemy held from 0 to
    // 0.3 s and probed at 0.4 s has e = 0.1 and gets (0.25 - 0.1) * 4 = 0.6.
    if (!(e < 0.25f) || !(s.last_seen - s.first_seen >= 0.25f)) return std::nullopt;
    alpha = (0.25f - e) * 4;
  } else {
    if (!(e < 1.5f) || !(s.first_seen <= s.last_seen)) return std::nullopt;
    alpha = (1.5f - e) / 1.5f;
  }
  // With `now` before last_seen, e is negative and the fade would exceed full opacity.
  alpha = std::min(alpha, 1.0f);
  if (!(alpha > 0)) return std::nullopt;
  return alpha;
}

bool teammate_in_sight(glm::vec3 camera, glm::vec3 forward, glm::vec3 anchor, std::optional<float> blocked_at) {
  const glm::vec3 offset = anchor - camera;
  if (!(glm::dot(offset, forward) > 0)) return false;
  const float d = glm::length(offset);
  if (!(d <= kTeammateReach)) return false;
  return !blocked_at || *blocked_at >= d - 0.05f;
}

void sightings_prune(std::map<std::pair<std::uint64_t, eng::Entity>, Sighting>& sightings, float now) {
  std::erase_if(sightings, [&](const auto& kv) {
    const float last = kv.second.last_seen;
    // The limit lies well past the longest fade, 1.5 s, so no tag still showing loses its sighting
    // here.
    return std::isfinite(last) && now - last >= 10.0f;
  });
}

float tag_distance_factor(float inches) {
  if (inches <= 256) return 1;
  if (inches > 1024) return 0.6f;
  // Linear between the limits: 640 inches gives 1 - 0.4 * 384 / 768 = 0.8, and 1024 gives 0.6, so
  // the size does not jump there.
  return 1 - 0.4f * (inches - 256) / 768;
}

void draw_name_tags(HudPainter& p, std::span<const NameTag> tags, std::uint64_t slot, glm::vec3 camera,
                    const std::function<std::optional<glm::vec2>(glm::vec3)>& project,
                    const std::function<std::string(std::uint32_t, std::uint32_t)>& icon) {
  const float k = p.map.height / 480;
  for (const NameTag& t : tags) {
    if (t.view != slot) continue;
    const auto at = project(t.position);
    if (!at) continue;
    const float f = tag_distance_factor(glm::distance(camera, t.position) / 0.0254f);
    const float s = 13 * f * k;
    const Colour colour{t.colour[0], t.colour[1], t.colour[2], t.alpha};
    const float w = hud_draw_text(p, t.text, at->x, at->y, 5, 5, s, 0, colour, 0.5f, true);
    if (!t.badge) continue;
    const auto [rank, prestige] = *t.badge;
    const float side = 0.9f * s;
    // The name is centred on at->x, so its left edge is half its width away. The badge is laid out
    // leftwards from that edge, first the number, then the icon.
    const float xn = at->x - 0.5f * w - 2 * f * k;
    const Colour white{1, 1, 1, t.alpha};
    // Ranks count from 0 but show from 1. Widening to 64 bits first keeps the largest 32-bit rank
    // from wrapping to 0.
    const float w2 = hud_draw_text(p, std::to_string(std::uint64_t{rank} + 1), xn, at->y, 5, 5, 0.8f * s, 0, white, 1, true);
    hud_draw_image(p, icon(rank, prestige), UiRect{xn - w2 - side - k, at->y - 0.85f * side, side, side, 5, 5}, white,
                   std::nullopt, 0, true);
  }
}

void hud_name_tags(eng::World& world) {
  const float now = world.resource<eng::Time>().elapsed_secs();
  const bool ffa = combat::match_mode(world) == combat::kModeFreeForAll;
  const bool hardcore = combat::match_hardcore(world);
  const auto* motives = world.try_resource<dev::Motives>();
  const bool labels = motives && motives->labels;
  const auto* space = world.try_resource<eng::physics::SpatialQuery>();

  const auto* names = world.try_resource<ShownNames>();
  std::vector<PawnView> pawns;
  for (auto [e, pawn, tf, mover, shown, bot, slot] :
       world.query<const combat::Pawn, const eng::Transform, const movement::Mover, const eng::InheritedVisibility,
                   const bots::Bot*, const splitscreen::LocalSlot*>(eng::Without<movement::Dead>{})) {
    if (!shown.visible) continue;
    pawns.push_back({e, &pawn, tf.translation + glm::vec3(0, mover.eye_height + kAnchorLift, 0), bot,
                     shown_name(names, slot ? std::optional<std::uint64_t>(slot->slot) : std::nullopt, pawn.name)});
  }

  {
    NameTagStore& store = world.init_resource<NameTagStore>();
    std::vector<NameTag> tags;
    for (auto [cam, sc, g] : world.query<const splitscreen::SlotCamera, const eng::GlobalTransform>()) {
      std::optional<eng::Entity> viewer;
      // Dead pawns are not filtered out here, unlike in the list above, so a dead player's view
      // can still show tags.
      for (auto [e, ls] : world.query<const splitscreen::LocalSlot>(eng::With<combat::Pawn>{}))
        if (ls.slot == sc.slot) {
          viewer = e;
          break;
        }
      if (!viewer) continue;
      const combat::Pawn* me = world.get<combat::Pawn>(*viewer);
      const glm::vec3 eye = g.translation(), forward = g.forward();
      std::optional<eng::Entity> aimed;
      if (space)
        if (auto hit = first_hit(world, *space, eye, forward, kAimReach, {*viewer}))
          if (const auto* box = world.get<combat::Hitbox>(hit->entity)) aimed = box->pawn;
      for (const PawnView& pv : pawns) {
        if (pv.e == *viewer) continue;
        const bool enemy = ffa ? pv.pawn->id != me->id : pv.pawn->team != me->team;
        const auto colour = enemy ? kTagEnemy : kTagFriendly;
        std::optional<std::pair<std::uint32_t, std::uint32_t>> badge;
        if (pv.bot) {
          // A bot without a persona gets rank 0, drawn as 1. Negative values are raised to 0
          // before the cast, since -1 would become 4294967295.
          const auto rank = pv.bot->persona ? pv.bot->persona->rank : 0;
          const auto prestige = pv.bot->persona ? pv.bot->persona->prestige : 0;
          badge = {static_cast<std::uint32_t>(std::max(rank, 0)), static_cast<std::uint32_t>(std::max(prestige, 0))};
        }
        if (pv.bot && labels) {
          tags.push_back(
              {pv.name + " - " + bots::record::persona_style_label(*pv.bot), sc.slot, badge, pv.anchor, colour, 1});
          continue;
        }
        bool visible = false;
        if (enemy) {
          visible = !hardcore && aimed == pv.e;
        } else if (space) {
          const glm::vec3 to = pv.anchor - eye;
          const float d = glm::length(to);
          std::optional<float> blocked;
          // teammate_in_sight repeats these tests; here they save a needless ray and keep to / d
          // from dividing by zero. The target's own hitboxes are skipped too, or they could count
          // as blocking it.
          if (d > 0 && glm::dot(to, forward) > 0 && d <= kTeammateReach)
            if (auto hit = first_hit(world, *space, eye, to / d, d, {*viewer, pv.e})) blocked = hit->distance;
          visible = teammate_in_sight(eye, forward, pv.anchor, blocked);
        } else {
          visible = teammate_in_sight(eye, forward, pv.anchor, std::nullopt);
        }
        // Each view has its own entry for a pawn, so split-screen players do not share timers. The
        // update runs for unseen pawns as well, otherwise `visible` would stay set and the next
        // sighting would not restart first_seen.
        auto [it, fresh] = store.sightings.try_emplace({sc.slot, pv.e}, Sighting{now, kNever, false});
        sighting_update(it->second, visible, now);
        if (const auto alpha = name_tag_alpha(it->second, enemy, now))
          tags.push_back({pv.name, sc.slot, badge, pv.anchor, colour, *alpha});
      }
    }
    sightings_prune(store.sightings, now);
    store.tags = std::move(tags);
  }
}

}  // namespace ui::hud
