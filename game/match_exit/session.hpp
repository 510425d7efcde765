#pragma once
// Leaving a match: everything the match added goes, what existed before it
// stays. Also the leave test (TARNWICK_LEAVETEST), which enters and leaves
// matches on its own to show that leaving leaks nothing.
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/core/app.hpp"
#include "engine/core/entity.hpp"

namespace session {

// The entities that existed just before the current match began loading.
struct BeforeMatch {
  std::unordered_set<eng::Entity> entities;
};

// Where the leave test writes its screenshots (present only with TARNWICK_LEAVETEST).
struct LeaveTestFolder {
  std::string folder;
};

// Resources a match owns, removed (deferred, in registration order) when the
// match is left. Features register theirs from their plugin's build.
struct MatchResources {
  std::vector<std::function<void(eng::World&)>> removers;
  template <class R>
  void add() {
    removers.push_back([](eng::World& w) { w.commands().remove_resource<R>(); });
  }
};

// Marks entities that are never match-level (windows, observers).
struct KeepAcrossMatches {};

struct SessionPlugin : eng::Plugin {
  void build(eng::App& app) override;
  void finish(eng::App& app) override;
};

// The TARNWICK_LEAVETEST_MAPS item for step index 0 or 1, trimmed; none when absent.
std::optional<std::string> leave_test_map_item(std::string_view maps, int index);

// True for a top-level entity that a match may own: no parent, not kept, and
// carrying a transform or a UI node.
bool is_match_level(const eng::World& world, eng::Entity e);

}  // namespace session
