/*
 * Keeps one memory per enemy up to date from what a bot sees, hears, is hit by and is told. Sight
 * runs in two steps: the rays are cast first, touching only the blocker memo, then the recognition
 * scan reads them beside the same pawn list. Noise, hits and callouts feed the same memories, but
 * leave position alone while the enemy is in sight. Callouts are folded per team as they come of
 * age, which relies on their times never falling; when they do fall, the fold reports itself
 * unusable until order returns.
 */
#include "game/bots/perception.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>

#include "engine/physics/collision_world.hpp"
#include "game/bots/lab.hpp"
#include "game/collision/layers.hpp"
#include "game/movement/mover.hpp"

namespace bots::perception {
namespace {

constexpr std::uint32_t kSightLayers = collision::kMaskWorldShotClipSightBlock;

// The position, source and time given here fill a new entry only. A known enemy's entry comes back
// unchanged, so callers must still decide whether their news replaces it.
ThreatMemory& find_or_create(std::unordered_map<eng::Entity, ThreatMemory>& threats, eng::Entity e, glm::vec3 pos,
                             ThreatSource source, float known_at, float now) {
  auto it = threats.find(e);
  if (it != threats.end()) return it->second;
  return threats.emplace(e, threat_new(pos, source, known_at, now)).first->second;
}

// sight_clear, trying first the collider that blocked the line last time
// (`blocker`, which is then left naming what blocks it now, if anything).
bool sight_clear_memo(const eng::physics::CollisionWorld& physics, glm::vec3 a, glm::vec3 b,
                      std::optional<eng::Entity>& blocker) {
  glm::vec3 d = b - a;
  float len = glm::length(d);
  // Written as a negated test so that a length that is no number lands here too. Such a line has
  // no direction to cast along and counts as clear.
  if (!(len > 1e-6f) || !std::isfinite(len)) {
    blocker.reset();
    return true;
  }
  const eng::physics::Ray ray{a, d / len, len};
  const auto filter = eng::physics::QueryFilter::layers(kSightLayers);
  // The remembered collider stays in the memo when it still blocks. Otherwise the full query below
  // replaces it, with nothing if the line is now clear.
  if (blocker && physics.ray_blocked_by(*blocker, ray, filter)) return false;
  blocker = physics.ray_blocker(ray, filter);
  return !blocker;
}

}  // namespace

float PawnFact::height() const { return movement::stance_height(stance); }

ThreatMemory threat_new(glm::vec3 pos, ThreatSource source, float known_at, float now) {
  ThreatMemory t;
  t.pos = pos;
  t.known_at = known_at;
  t.visible_since = now;
  // The lowest float makes the time since last sight huge, so a new entry passes no "seen lately"
  // test and its first sighting restarts visible_since.
  t.seen_at = std::numeric_limits<float>::lowest();
  t.height = 1.524f;
  t.source = source;
  return t;
}

float perception_range(BotRng& rng, float a, float b) {
  // Sets the exponent bits of 1.0 under 23 random bits. The word 0x80000000 gives m = 1.5, so a
  // range of -2 to 2 draws 0. Each call uses up one word, so the order of calls decides later
  // draws.
  float m = std::bit_cast<float>((rng.next_u32() >> 9) | 0x3F800000u);
  return a + (b - a) * (m - 1.0f);
}

bool sight_clear(const eng::physics::CollisionWorld& physics, glm::vec3 a, glm::vec3 b) {
  std::optional<eng::Entity> blocker;
  return sight_clear_memo(physics, a, b, blocker);
}

namespace {

// Where sight aims on a pawn, and how it sits in the view.
struct SightGeometry {
  glm::vec3 chest, head;
  float d, cosv;
};

// Cosines of the half angle: 0.26 sees about 75 degrees to either side, 0.5 sees 60.
float view_cone() { return bots_lab_has("narrowfov") ? 0.5f : 0.26f; }

SightGeometry sight_geometry(const PawnFact& p, glm::vec3 eye, glm::vec3 facing) {
  const float h = p.height();
  SightGeometry g;
  g.chest = p.feet + glm::vec3(0.0f, 0.75f * h, 0.0f);
  g.head = p.feet + glm::vec3(0.0f, h + 0.0508f, 0.0f);
  g.d = glm::distance(eye, g.chest);
  // The floor avoids dividing by zero with the eye exactly at the chest; the cosine is then 0,
  // which is outside either cone. `facing` must be of unit length.
  g.cosv = glm::dot((g.chest - eye) / std::max(g.d, 0.001f), facing);
  return g;
}

bool in_view(const SightGeometry& g, float cone) { return g.d < 152.4f && g.cosv > cone; }

}  // namespace

std::vector<std::uint8_t> sight_lines(const eng::physics::CollisionWorld& physics, glm::vec3 eye, glm::vec3 facing,
                                      PawnList pawns) {
  SightBlockers none;
  return sight_lines(physics, eye, facing, pawns, none);
}

std::vector<std::uint8_t> sight_lines(const eng::physics::CollisionWorld& physics, glm::vec3 eye, glm::vec3 facing,
                                      PawnList pawns, SightBlockers& memo) {
  const float f = view_cone();
  std::vector<std::uint8_t> lines(pawns.size(), 0);
  for (std::size_t i = 0; i < pawns.size(); ++i) {
    // Range and cone first: a pawn out of view costs no ray.
    const SightGeometry g = sight_geometry(pawns[i], eye, facing);
    if (!in_view(g, f)) continue;
    SightBlockers::Lines& line = memo.of[pawns[i].entity];
    // The chest ray is cast only when the head line is blocked, so a clear head leaves the chest's
    // remembered blocker from an earlier scan.
    lines[i] = sight_clear_memo(physics, eye, g.head, line.head) || sight_clear_memo(physics, eye, g.chest, line.chest);
  }
  // Pawns no longer listed (dead, gone) leave the memo once it holds many of them.
  if (memo.of.size() > 2 * pawns.size() + 8) {
    // With 5 pawns listed this happens above 18 entries, so the copy is rare. A dropped entry
    // costs one full query later and changes no answer.
    std::unordered_map<eng::Entity, SightBlockers::Lines> kept;
    for (const PawnFact& p : pawns)
      if (auto it = memo.of.find(p.entity); it != memo.of.end()) kept.emplace(*it);
    memo.of = std::move(kept);
  }
  return lines;
}

std::vector<eng::Entity> perceive_sight(std::unordered_map<eng::Entity, ThreatMemory>& threats,
                                        const eng::physics::CollisionWorld& physics, glm::vec3 eye, glm::vec3 facing,
                                        PawnList pawns, const ShotTimes& shots, float skill,
                                        float now, float elapsed) {
  return perceive_sight(threats, sight_lines(physics, eye, facing, pawns), eye, facing, pawns, shots, skill, now,
                        elapsed);
}

// `lines` is matched to `pawns` by index; a pawn past its end counts as not visible.
std::vector<eng::Entity> perceive_sight(std::unordered_map<eng::Entity, ThreatMemory>& threats,
                                        std::span<const std::uint8_t> lines, glm::vec3 eye, glm::vec3 facing,
                                        PawnList pawns, const ShotTimes& shots, float skill,
                                        float now, float elapsed) {
  std::vector<eng::Entity> recognised;
  const float f = view_cone();
  for (std::size_t i = 0; i < pawns.size(); ++i) {
    const PawnFact& p = pawns[i];
    const float h = p.height();
    const SightGeometry g = sight_geometry(p, eye, facing);
    const float d = g.d, cosv = g.cosv;
    bool visible = i < lines.size() && lines[i] != 0 && in_view(g, f);
    ThreatMemory& t = find_or_create(threats, p.entity, p.feet, ThreatSource::Seen, now, now);
    if (visible) {
      // 0 straight ahead and 1 at the cone's edge, so the angle factor below grows from 1 to 6.
      float e = (1.0f - std::clamp(cosv, -1.0f, 1.0f)) / (1.0f - f);
      static constexpr float kStance[3] = {1.0f, 1.4f, 2.2f};
      // Seconds of sight needed for recognition. At 63.5 m, dead ahead and with stance factor 1,
      // it is 2 x 0.12 = 0.24 s; at the cone's edge 1.44 s. The reductions that follow multiply
      // together.
      float time = (d / 63.5f + 1.0f) * (0.12f * (5.0f * e * e + 1.0f)) * kStance[movement::stance_index(p.stance)];
      if (glm::length(p.vel) > 1.524f) time *= 0.65f;
      if (auto it = shots.find(p.entity); it != shots.end() && now - it->second < 0.5f) time *= 0.35f;
      if (now - t.known_at < 3.0f && glm::distance(t.pos, p.feet) < 7.62f) time *= 0.5f;
      // Recognition builds up as a fraction of the needed time. Skill 1 scales 0.24 s to 0.192 s,
      // so a scan 0.05 s after the last adds about 0.26. The 0.02 s floor keeps the divisor above
      // zero.
      t.noticed = std::min(1.0f, t.noticed + elapsed / std::max(time * (1.4f - 0.6f * skill), 0.02f));
      // An enemy is reported once per recognition, and again only after `spotted` has been cleared
      // below.
      if (t.noticed >= 1.0f && !t.spotted) {
        t.spotted = 1;
        t.spotted_at = now;
        recognised.push_back(p.entity);
      }
      // A break in sight of up to 0.3 s does not restart the visible period.
      if (!t.visible && now - t.seen_at > 0.3f) t.visible_since = now;
      t.visible = true;
      t.seen_at = now;
      // Until recognition, the enemy counts as visible but its remembered position stays as it
      // was.
      if (t.spotted) {
        t.pos = p.feet;
        t.height = h;
        t.vel = p.vel;
        t.known_at = now;
        t.source = ThreatSource::Seen;
      }
    } else {
      t.visible = false;
      t.noticed = std::max(0.0f, t.noticed - 0.5f * elapsed);
      // For the first second out of sight the enemy stays spotted, so a return updates its
      // position at once. `noticed` falls by 0.5 a second, so after that second about half the
      // build-up remains.
      if (now - t.seen_at > 1.0f) t.spotted = 0;
    }
  }
  return recognised;
}

std::vector<std::pair<eng::Entity, bool>> perceive_noises(std::unordered_map<eng::Entity, ThreatMemory>& threats,
                                                          glm::vec3 feet, PawnList pawns,
                                                          const ShotTimes& shots, float now, BotRng& rng) {
  std::vector<std::pair<eng::Entity, bool>> out;
  const bool old_listen = bots_lab_has("oldlisten");
  for (const PawnFact& p : pawns) {
    const float d = glm::distance(feet, p.feet);
    auto st = shots.find(p.entity);
    const bool shot = st != shots.end() && now - st->second < 0.3f;
    const bool steps = (p.sprinting ? d < 20.32f : d < 12.7f) && glm::length(p.vel) > 3.81f && p.stance == 0 &&
                       !p.silent;
    const bool shot_heard = shot && (d < 76.2f || steps);
    if (!shot_heard && !steps) continue;
    auto it = threats.find(p.entity);
    if (shot_heard) {
      // Only a shot within 30.48 m from an enemy out of sight and without news for over 1 s calls
      // for a reaction. Farther shots still update the memory.
      if (d < 30.48f && (it == threats.end() || (!it->second.visible && now - it->second.known_at > 1.0f)))
        out.emplace_back(p.entity, true);
    } else if (it == threats.end() || (!it->second.visible && now - it->second.known_at > 2.0f)) {
      out.emplace_back(p.entity, false);
    }
    const float r = shot_heard ? 3.048f : 2.032f;
    // Both draws are made before the checks on what is known, so each heard pawn uses two words
    // whatever its memory holds.
    float ex = perception_range(rng, -r, r);
    float ez = perception_range(rng, -r, r);
    glm::vec3 est = p.feet + glm::vec3(ex, 0.0f, ez);
    // Must be read before the insert, which may rehash the map and invalidate `it`. A new entry
    // already holds the estimate and needs no update.
    bool created = it == threats.end();
    ThreatMemory& t = find_or_create(threats, p.entity, est, ThreatSource::Heard, now, now);
    if (created || t.visible) continue;
    bool update = false;
    if (old_listen) {
      update = t.source != ThreatSource::Seen || now - t.known_at > 1.0f;
    } else if (t.source == ThreatSource::Heard && now - t.known_at < 2.0f) {
      // Noises in quick succession are averaged so the random error does not make the position
      // jump: 10 remembered and 15 heard give 11.
      est = 0.2f * est + 0.8f * t.pos;
      update = true;
    } else if (t.source != ThreatSource::Seen) {
      update = true;
    } else {
      // A seen position is better than a guess by ear, so it stands for 3 s before a noise may
      // replace it.
      update = now - t.known_at > 3.0f;
    }
    if (update) {
      t.pos = est;
      t.vel = glm::vec3(0.0f);
      t.known_at = now;
      t.source = ThreatSource::Heard;
    }
  }
  return out;
}

void note_attacker(std::unordered_map<eng::Entity, ThreatMemory>& threats, eng::Entity attacker, glm::vec3 pos,
                   float now, BotRng& rng) {
  float dx = perception_range(rng, -1.524f, 1.524f);
  float dz = perception_range(rng, -1.524f, 1.524f);
  glm::vec3 est = pos + glm::vec3(dx, 0.0f, dz);
  ThreatMemory& t = find_or_create(threats, attacker, est, ThreatSource::Hit, now, now);
  t.hit_me = 1;
  t.hit_me_at = now;
  // An attacker in sight only gets the hit marks. For one out of sight the rough position replaces
  // even a recent sighting, and raising `noticed` to 0.6 leaves at most 0.4 of the build-up to
  // recognise it.
  if (!t.visible) {
    t.pos = est;
    t.known_at = now;
    t.source = ThreatSource::Hit;
    t.noticed = std::max(t.noticed, 0.6f);
  }
}

void absorb_callouts(std::unordered_map<eng::Entity, ThreatMemory>& threats, std::uint8_t team,
                     const Callouts& callouts, float now) {
  for (const Callout& c : callouts.list()) {
    // A callout reaches team mates 0.8 s after it was made.
    if (c.team != team || now - c.time < 0.8f) continue;
    ThreatMemory& t = find_or_create(threats, c.enemy, c.pos, ThreatSource::Told, c.time, now);
    if (!t.visible && c.time > t.known_at) {
      t.pos = c.pos;
      t.known_at = c.time;
      t.source = ThreatSource::Told;
    }
  }
}

TeamCallouts team_callouts(const Callouts& callouts, std::uint8_t team, float now) {
  TeamCallouts out;
  std::unordered_map<eng::Entity, std::size_t> at;
  float last = std::numeric_limits<float>::lowest();
  for (const Callout& c : callouts.list()) {
    // Checked before the team filter, so a time going back in either team's callouts, or between
    // them, marks the list.
    if (c.time < last) out.in_order = false;
    last = std::max(last, c.time);
    if (c.team != team || now - c.time < 0.8f) continue;
    auto [it, fresh] = at.try_emplace(c.enemy, out.enemies.size());
    if (fresh) {
      out.enemies.push_back({c.enemy, c.pos, c.time, c.pos, c.time});
      continue;
    }
    TeamCallouts::Enemy& e = out.enemies[it->second];
    // Strictly later, so of callouts with equal times the first one stands, as when they are taken
    // one by one.
    if (c.time > e.latest_time) {
      e.latest_pos = c.pos;
      e.latest_time = c.time;
    }
  }
  return out;
}

namespace {
// Whether `later` goes back from `earlier` (a time that is no number counts
// as going back: such a list is taken callout by callout).
bool goes_back(const Callout& earlier, const Callout& later) { return !(later.time >= earlier.time); }
// Negated so that a time that is no number is dropped as well.
bool forgotten(const Callout& c, float now) { return !(c.time > now - 6.0f); }
}  // namespace

Callouts::Callouts(std::initializer_list<Callout> list) {
  for (const Callout& c : list) add(c);
}

void Callouts::add(const Callout& c) {
  // From here on the windows are not fed; they stay behind the list until a fold rebuilds them.
  if (!list_.empty() && goes_back(list_.back(), c)) {
    ++descents_;
    stale_ = true;
  }
  list_.push_back(c);
  // A callout of a team above 1 is kept in the list but enters no window.
  if (!stale_ && c.team < windows_.size()) windows_[c.team].calls.push_back({c});
}

void Callouts::add(std::span<const Callout> callouts) {
  for (const Callout& c : callouts) add(c);
}

void Callouts::forget(float now) {
  if (descents_ == 0) {
    // Times never going back, the forgotten ones lead the list.
    while (!list_.empty() && forgotten(list_.front(), now)) {
      // Windows hold their callouts in list order, so the list's front is also the front of its
      // team's window. Stale windows are left alone, since they may lack it.
      if (!stale_ && list_.front().team < windows_.size()) windows_[list_.front().team].pop_front();
      list_.pop_front();
    }
    return;
  }
  std::erase_if(list_, [&](const Callout& c) { return forgotten(c, now); });
  descents_ = 0;
  // Dropping callouts can remove a descent or leave one between new neighbours, so they are
  // counted afresh. Times 5, 3, 4 at now = 9.5 become 5, 4, which still goes back once.
  for (std::size_t i = 1; i < list_.size(); ++i) descents_ += goes_back(list_[i - 1], list_[i]) ? 1 : 0;
}

void Callouts::clear() { *this = Callouts(); }

const TeamCallouts& Callouts::folded(std::uint8_t team, float now) {
  // `stale_` stays set meanwhile, so the first fold after order returns rebuilds the windows.
  if (descents_ > 0) return out_of_order_;
  // Made afresh after the list went out of order, and when time goes back
  // (the callouts of age at the last fold may be young again).
  if (stale_ || now < folded_at_) rebuild();
  folded_at_ = now;
  // A team above 1 throws here. The returned fold is the window's own and changes with later calls
  // to folded, forget or clear.
  Window& w = windows_.at(team);
  w.advance(now);
  return w.fold;
}

void Callouts::rebuild() {
  for (Window& w : windows_) w = Window();
  for (const Callout& c : list_)
    if (c.team < windows_.size()) windows_[c.team].calls.push_back({c});
  stale_ = false;
}

std::size_t Callouts::Window::place_of(std::uint64_t first) const {
  // `firsts` must stay ascending and in step with fold.enemies. For a number it holds this is that
  // enemy's index; for another, the place to insert it.
  return std::size_t(std::lower_bound(firsts.begin(), firsts.end(), first) - firsts.begin());
}

void Callouts::Window::pop_front() {
  if (entered > 0) {
    // The first callout of age is its enemy's first, so that enemy leads
    // the fold: its next callout of age (if any) takes its place in the
    // order, and the latest time being the first's, the next one has it too.
    const Entry& f = calls.front();
    auto it = enemies.find(f.c.enemy);
    const TeamCallouts::Enemy was = fold.enemies.front();
    fold.enemies.erase(fold.enemies.begin());
    firsts.erase(firsts.begin());
    // Callouts still too young are not linked yet; if the enemy has one, advance enters it as new.
    if (f.next == kNone) {
      enemies.erase(it);
    } else {
      Enemy& e = it->second;
      const Callout& next = at(f.next).c;
      TeamCallouts::Enemy now_first = was;
      now_first.first_pos = next.pos;
      now_first.first_time = next.time;
      // The next callout has the same time here: a later one would already have become the latest.
      if (e.latest == base) {
        e.latest = f.next;
        now_first.latest_pos = next.pos;
        now_first.latest_time = next.time;
      }
      e.first = f.next;
      // If enemies A, B, C have firsts 3, 4, 6 and A's next callout is 5, A moves between them and
      // the firsts become 4, 5, 6.
      const std::size_t at_place = place_of(f.next);
      fold.enemies.insert(fold.enemies.begin() + std::ptrdiff_t(at_place), now_first);
      firsts.insert(firsts.begin() + std::ptrdiff_t(at_place), f.next);
    }
    --entered;
  }
  calls.pop_front();
  // Raising the base with each removal keeps the stored numbers valid without rewriting them.
  ++base;
}

void Callouts::Window::advance(float now) {
  // Stops at the first callout too young, which is enough because times in a window never go back.
  // The test has the same form as in team_callouts, so rounding cannot make the two disagree.
  for (; entered < calls.size() && !(now - calls[entered].c.time < 0.8f); ++entered) {
    const std::uint64_t n = base + entered;
    const Callout& c = calls[entered].c;
    auto [it, fresh] = enemies.try_emplace(c.enemy, Enemy{n, n, n});
    if (fresh) {
      fold.enemies.push_back({c.enemy, c.pos, c.time, c.pos, c.time});
      // The newest number is the largest, so appending keeps `firsts` ascending.
      firsts.push_back(n);
      continue;
    }
    Enemy& e = it->second;
    // Links the enemy's previous callout to this one, the chain pop_front follows when the first
    // is forgotten.
    at(e.last).next = n;
    e.last = n;
    if (c.time > at(e.latest).c.time) {
      e.latest = n;
      TeamCallouts::Enemy& folded = fold.enemies[place_of(e.first)];
      folded.latest_pos = c.pos;
      folded.latest_time = c.time;
    }
  }
}

void absorb_callouts(std::unordered_map<eng::Entity, ThreatMemory>& threats, const TeamCallouts& folded, float now) {
  for (const TeamCallouts::Enemy& c : folded.enemies) {
    // The first callout matters only for an enemy not yet known. The latest then takes over if it
    // is newer than the memory: with known_at 1.5, callouts at 1 and 2 leave 2.
    ThreatMemory& t = find_or_create(threats, c.enemy, c.first_pos, ThreatSource::Told, c.first_time, now);
    if (!t.visible && c.latest_time > t.known_at) {
      t.pos = c.latest_pos;
      t.known_at = c.latest_time;
      t.source = ThreatSource::Told;
    }
  }
}

}  // namespace bots::perception

namespace bots {

void interest_note(std::vector<InterestPoint>& list, glm::vec3 point, float weight, float now) {
  bool merged = false;
  for (InterestPoint& p : list) {
    if (glm::distance(p.pos, point) < 6.35f) {
      // Weighted mean with the first point in range, not the nearest. Weight 3 at x = 0 and a new
      // weight 1 at x = 4 give m = 0.25, x = 1 and weight 4.
      float m = weight / (p.weight + weight);
      p.pos = m * point + (1.0f - m) * p.pos;
      p.weight += weight;
      p.time = now;
      merged = true;
      break;
    }
  }
  if (!merged) list.push_back({point, weight, now});
  if (list.size() >= 13) {
    // Drops the lightest point, which can be the one just added. The stable sort keeps older
    // points ahead on equal weight, and strong_order gives a valid ordering even for a weight that
    // is no number.
    std::stable_sort(list.begin(), list.end(), [](const InterestPoint& a, const InterestPoint& b) {
      return std::strong_order(a.weight, b.weight) == std::strong_ordering::greater;
    });
    list.resize(12);
  }
}

}  // namespace bots
