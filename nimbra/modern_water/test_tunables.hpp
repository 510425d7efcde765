#pragma once
// Test support: package tunables set for one test and cleared afterwards
// (the store is process-wide).
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "nimbra/tune.hpp"

namespace nimbra::modern_water::test {

struct Tunables {
  std::vector<std::string> keys;
  Tunables(std::initializer_list<std::pair<const char*, float>> set) {
    for (const auto& [k, v] : set) {
      nimbra_tune_set(k, true, v);
      keys.emplace_back(k);
    }
  }
  ~Tunables() {
    for (const auto& k : keys) nimbra_tune_set(k, false, 0);
  }
};

}  // namespace nimbra::modern_water::test
