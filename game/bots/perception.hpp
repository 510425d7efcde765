#pragma once
// What bots perceive of enemies: sight (a build-up towards recognition),
// shots and footsteps heard, hits taken and team callouts.
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <limits>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/entity.hpp"
#include "game/bots/bot.hpp"
#include "game/bots/rng.hpp"

namespace eng::physics {
class CollisionWorld;
}

namespace bots::perception {

// One enemy sighting called out to team mates.
struct Callout {
  eng::Entity enemy;
  glm::vec3 pos{0.0f};
  std::uint8_t team = 0;
  float time = 0.0f;
};

// The callouts one team's scans take in a frame (those of the team at least
// 0.8 s old at `now`), folded per enemy in the order of its first such
// callout: that first callout, and the first of the latest time. Taking
// them in this order does to a memory what taking every callout in the
// list's order does, the list's times never going back (`in_order`; when
// they do the fold is not used). Made once a frame for every bot of a team
// (Callouts::folded).
struct TeamCallouts {
  struct Enemy {
    eng::Entity enemy;
    glm::vec3 first_pos{0.0f};
    float first_time = 0.0f;
    glm::vec3 latest_pos{0.0f};
    float latest_time = 0.0f;
  };
  std::vector<Enemy> enemies;
  bool in_order = true;
};

// The callouts of the last 6 s, in the order they were made, and team 0's
// and team 1's folds of them (above), kept up as callouts come of age and are
// forgotten: a frame's fold costs what came of age or was forgotten, not a
// walk of every callout kept.
class Callouts {
 public:
  Callouts() = default;
  Callouts(std::initializer_list<Callout> list);
  const std::deque<Callout>& list() const { return list_; }
  void add(const Callout& c);
  void add(std::span<const Callout> callouts);
  // Drops the callouts 6 s old or older at `now`.
  void forget(float now);
  void clear();
  // The fold of team 0 or 1 at `now`: what team_callouts gives for the list
  // (`in_order` false, and no enemies, while the list's times go back).
  const TeamCallouts& folded(std::uint8_t team, float now);

 private:
  static constexpr std::uint64_t kNone = ~std::uint64_t(0);
  // One team's callouts not yet forgotten, by number (the first's is
  // `base`); the first `entered` of them are at least 0.8 s old. The fold's
  // enemies stay in the order of their first callouts of age (`firsts`, the
  // numbers of those), each changed only as its callouts come of age or are
  // forgotten.
  struct Window {
    struct Entry {
      Callout c;
      std::uint64_t next = kNone;  // the same enemy's next callout of age
    };
    // An enemy's first, first-of-the-latest-time and last callout of age.
    struct Enemy {
      std::uint64_t first = 0, latest = 0, last = 0;
    };
    std::deque<Entry> calls;
    std::uint64_t base = 0;
    std::size_t entered = 0;
    std::unordered_map<eng::Entity, Enemy> enemies;
    std::vector<std::uint64_t> firsts;  // by place in fold.enemies
    TeamCallouts fold;
    Entry& at(std::uint64_t n) { return calls[std::size_t(n - base)]; }
    std::size_t place_of(std::uint64_t first) const;
    void pop_front();
    void advance(float now);
  };
  void rebuild();

  std::deque<Callout> list_;
  std::size_t descents_ = 0;  // neighbours in the list whose time goes back
  bool stale_ = false;        // the windows are made afresh from the list at the next fold
  float folded_at_ = std::numeric_limits<float>::lowest();
  std::array<Window, 2> windows_;
  TeamCallouts out_of_order_{{}, false};
};
TeamCallouts team_callouts(const Callouts& callouts, std::uint8_t team, float now);

// One pawn as the brain frame sees it this frame.
struct PawnFact {
  eng::Entity entity;
  std::int32_t id = 0;
  glm::vec3 feet{0.0f};
  float eye_height = 1.524f;
  glm::vec3 vel{0.0f};
  std::uint8_t stance = 0;
  std::uint8_t team = 0;
  bool sprinting = false;
  bool silent = false;
  // The body height of the stance (what sight aims at).
  float height() const;
};

// Pawns of a longer list, in its order, in one or two runs of it: a bot's
// enemies in a free-for-all are every living pawn but its own, the runs
// before and after it, so every bot's list is a view of one list.
class PawnList {
 public:
  PawnList() = default;
  PawnList(std::span<const PawnFact> first, std::span<const PawnFact> second = {}) : first_(first), second_(second) {}
  PawnList(std::span<PawnFact> pawns) : first_(pawns) {}
  PawnList(const std::vector<PawnFact>& pawns) : first_(pawns) {}
  std::size_t size() const { return first_.size() + second_.size(); }
  bool empty() const { return size() == 0; }
  const PawnFact& operator[](std::size_t i) const { return i < first_.size() ? first_[i] : second_[i - first_.size()]; }

  class iterator {
   public:
    using value_type = PawnFact;
    using difference_type = std::ptrdiff_t;
    iterator() = default;
    iterator(const PawnList* list, std::size_t at) : list_(list), at_(at) {}
    const PawnFact& operator*() const { return (*list_)[at_]; }
    const PawnFact* operator->() const { return &(*list_)[at_]; }
    iterator& operator++() {
      ++at_;
      return *this;
    }
    iterator operator++(int) {
      iterator was = *this;
      ++at_;
      return was;
    }
    bool operator==(const iterator& o) const { return at_ == o.at_; }

   private:
    const PawnList* list_ = nullptr;
    std::size_t at_ = 0;
  };
  iterator begin() const { return {this, 0}; }
  iterator end() const { return {this, size()}; }

 private:
  std::span<const PawnFact> first_, second_;
};

// The time each pawn last fired a shot that could be heard.
using ShotTimes = std::unordered_map<eng::Entity, float>;

// Solid ray from a to b (its full length) with the sight layers, 98: true
// when nothing is in the way or a and b coincide.
bool sight_clear(const eng::physics::CollisionWorld& physics, glm::vec3 a, glm::vec3 b);

// Per pawn, 1 when it stands in the view (range and cone from `eye` along
// `facing`) and a sight line to its head or chest is clear: the ray casts of
// a sight scan, which depend on nothing the scan changes, so many bots' can
// be cast at once before their scans run one by one.
std::vector<std::uint8_t> sight_lines(const eng::physics::CollisionWorld& physics, glm::vec3 eye, glm::vec3 facing,
                                      PawnList pawns);

// What one bot's last scans found in the way of each enemy's head and chest
// lines (none: the line was clear, or not cast). A collider that still
// blocks a line decides it without a walk of the collision tree; the answer
// is the one the walk would give, so the memo changes no scan's result.
struct SightBlockers {
  struct Lines {
    std::optional<eng::Entity> head, chest;
  };
  std::unordered_map<eng::Entity, Lines> of;
};
// sight_lines with the bot's memo, which it keeps up (entries of pawns no
// longer listed are dropped once they are many).
std::vector<std::uint8_t> sight_lines(const eng::physics::CollisionWorld& physics, glm::vec3 eye, glm::vec3 facing,
                                      PawnList pawns, SightBlockers& memo);

// Updates visibility and recognition; returns the enemies recognised at this
// scan, in pawn order.
std::vector<eng::Entity> perceive_sight(std::unordered_map<eng::Entity, ThreatMemory>& threats,
                                        const eng::physics::CollisionWorld& physics, glm::vec3 eye, glm::vec3 facing,
                                        PawnList pawns, const ShotTimes& shots, float skill,
                                        float now, float elapsed);
// The same with the sight lines already cast (sight_lines of the same eye,
// facing and pawns).
std::vector<eng::Entity> perceive_sight(std::unordered_map<eng::Entity, ThreatMemory>& threats,
                                        std::span<const std::uint8_t> lines, glm::vec3 eye, glm::vec3 facing,
                                        PawnList pawns, const ShotTimes& shots, float skill,
                                        float now, float elapsed);

// Places heard enemies; returns the noises worth a reaction (entity, was a shot).
std::vector<std::pair<eng::Entity, bool>> perceive_noises(std::unordered_map<eng::Entity, ThreatMemory>& threats,
                                                          glm::vec3 feet, PawnList pawns,
                                                          const ShotTimes& shots, float now, BotRng& rng);

void note_attacker(std::unordered_map<eng::Entity, ThreatMemory>& threats, eng::Entity attacker, glm::vec3 pos,
                   float now, BotRng& rng);

void absorb_callouts(std::unordered_map<eng::Entity, ThreatMemory>& threats, std::uint8_t team,
                     const Callouts& callouts, float now);

void absorb_callouts(std::unordered_map<eng::Entity, ThreatMemory>& threats, const TeamCallouts& folded, float now);

// A new entry: never seen, 1.524 m tall.
ThreatMemory threat_new(glm::vec3 pos, ThreatSource source, float known_at, float now);

// The perception range draw: a + (b - a) x (m - 1), m in [1, 2) from the
// word's top 23 bits.
float perception_range(BotRng& rng, float a, float b);

}  // namespace bots::perception

namespace bots {

// Adds a suspected enemy position: merged into a point within 6.35 m, at
// most 12 kept.
void interest_note(std::vector<InterestPoint>& list, glm::vec3 point, float weight, float now);

// How often a bot gave up reaching a navigation node.
struct NavTrouble {
  std::unordered_map<std::uint32_t, std::uint32_t> counts;
};

}  // namespace bots
