#pragma once
// For the whole-app order tests: a schedule's systems as node indices in run
// order.
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "engine/core/schedule.hpp"

namespace startup::testing_support {

// The n-th system of a name and place in the order is the n-th node added
// with it (nodes that share both are one function added twice from one place).
inline std::vector<std::size_t> run_indices(eng::Schedule& s) {
  std::map<std::string, std::vector<std::size_t>> nodes;
  for (std::size_t i = s.system_count(); i-- > 0;) nodes[s.node(i).describe()].push_back(i);
  std::vector<std::size_t> out;
  for (const std::string& name : s.order_names()) {
    out.push_back(nodes[name].back());
    nodes[name].pop_back();
  }
  return out;
}

}  // namespace startup::testing_support
