#include "game/bots/hardpoints.hpp"

#include <vector>

#include <glm/geometric.hpp>

#include "game/bots/perception.hpp"

namespace bots {

std::optional<std::pair<glm::vec3, std::uint32_t>> bot_airstrike_target(
    glm::vec3 bot, const std::unordered_map<eng::Entity, ThreatMemory>& threats, float now, bool fallback) {
  std::vector<glm::vec3> candidates;
  for (const auto& [e, t] : threats)
    if (now - t.known_at < 5.0f) candidates.push_back(t.pos);
  std::optional<std::pair<glm::vec3, std::uint32_t>> best;
  for (const glm::vec3& c : candidates) {
    if (!(glm::distance(c, bot) > 20.32f)) continue;
    std::uint32_t count = 0;
    for (const glm::vec3& o : candidates) count += glm::distance(c, o) <= 11.43f ? 1 : 0;
    if (count < 2 && !fallback) continue;
    if (!best || count >= best->second) best = {c, count};
  }
  return best;
}

void bot_memory_mark_reported(std::unordered_map<eng::Entity, ThreatMemory>& threats, eng::Entity pawn, glm::vec3 pos,
                              float now) {
  auto it = threats.find(pawn);
  if (it == threats.end()) {
    threats.emplace(pawn, perception::threat_new(pos, ThreatSource::Told, now, now));
    return;
  }
  ThreatMemory& t = it->second;
  if (t.visible) return;
  t.pos = pos;
  t.vel = glm::vec3(0.0f);
  t.known_at = now;
  t.source = ThreatSource::Told;
}

}  // namespace bots
