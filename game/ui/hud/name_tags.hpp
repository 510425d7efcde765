#pragma once
// Name tags over pawns: every frame `hud_name_tags` decides, per local view,
// which pawns carry a tag (team-mates in sight, fading 1.5 s after they are
// lost; enemies held under the crosshair for a quarter second, fading within
// 0.25 s; labelled bots always, with their play style) and keeps the list
// in a process-wide store. The HUD draw shows a view's tags at their
// projected anchors, shrinking with distance, ranked tags with their rank
// number and icon to the left.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "base/guarded.hpp"
#include "engine/core/entity.hpp"
#include "game/ui/hud/hud_state.hpp"
#include "game/ui/hud/painter.hpp"

namespace eng {
class World;
}

namespace ui::hud {

struct NameTag {
  std::string text;
  std::uint64_t view = 0;  // the local slot whose view shows it
  std::optional<std::pair<std::uint32_t, std::uint32_t>> badge;  // rank, prestige (bots)
  glm::vec3 position{0.0f};
  std::array<float, 3> colour{1, 1, 1};
  float alpha = 1;
  friend bool operator==(const NameTag&, const NameTag&) = default;
};

inline constexpr std::array<float, 3> kTagEnemy{0.75f, 0.25f, 0.25f};
inline constexpr std::array<float, 3> kTagFriendly{0.4f, 0.6f, 0.85f};

struct Sighting {
  float first_seen = 0;
  float last_seen = kNever;
  bool visible = false;
};

// Resource: the tags shown this frame and the sightings they follow,
// written by hud_name_tags and read by the HUD's draw and its log.
struct NameTagStore {
  std::vector<NameTag> tags;
  std::map<std::pair<std::uint64_t, eng::Entity>, Sighting> sightings;  // (view slot, pawn)
};

// One frame of a sighting: a newly visible pawn starts its first-seen time.
void sighting_update(Sighting& s, bool visible_now, float now);
// The tag's opacity at `now`, none when no tag is shown.
std::optional<float> name_tag_alpha(const Sighting& s, bool enemy, float now);
// Whether a team-mate's anchor is in sight: in front of the camera, at most
// 254 m away, and the ray towards it blocked no nearer than 0.05 m short of it
// (`blocked_at`: the nearest blocking hit's distance, none when nothing).
bool teammate_in_sight(glm::vec3 camera, glm::vec3 forward, glm::vec3 anchor, std::optional<float> blocked_at);
// Sightings at least 10 s stale go; never-seen ones stay.
void sightings_prune(std::map<std::pair<std::uint64_t, eng::Entity>, Sighting>& sightings, float now);

// Labels shrink with distance (inches): 1 up to 256, 0.6 beyond 1024.
float tag_distance_factor(float inches);

// Draws the tags of `slot`: `project` gives a world point's pixel in the view
// (none when rejected), `camera` is the view's position, `icon` names the rank
// icon of (rank, prestige).
void draw_name_tags(HudPainter& p, std::span<const NameTag> tags, std::uint64_t slot, glm::vec3 camera,
                    const std::function<std::optional<glm::vec2>(glm::vec3)>& project,
                    const std::function<std::string(std::uint32_t, std::uint32_t)>& icon);

// The system: rebuilds the store's tags for every slot camera.
void hud_name_tags(eng::World& world);

}  // namespace ui::hud
