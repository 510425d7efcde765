#include "nimbra/tune.hpp"

#include <bit>
#include <cstdint>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <string>

namespace nimbra {
namespace {

struct TuneOverrides {
  std::shared_mutex lock;
  std::map<std::string, float, std::less<>> values;
  // Set when an update failed part-way while the lock was held exclusively;
  // from then on the store is ignored and readers get their defaults.
  bool broken = false;
};

TuneOverrides& store() {
  static TuneOverrides overrides;  // created once, race-free, on first use
  return overrides;
}

bool finite_bits(float v) {
  return (std::bit_cast<std::uint32_t>(v) & 0x7f800000u) != 0x7f800000u;
}

}  // namespace

float nimbra_tune_get(std::string_view key, float fallback) {
  TuneOverrides& s = store();
  std::shared_lock guard(s.lock);
  if (s.broken) return fallback;
  auto it = s.values.find(key);
  return it == s.values.end() ? fallback : it->second;
}

void nimbra_tune_set(std::string_view key, bool present, float value) {
  TuneOverrides& s = store();
  std::unique_lock guard(s.lock);
  if (s.broken) return;
  try {
    if (present && finite_bits(value)) {
      auto it = s.values.find(key);
      if (it != s.values.end())
        it->second = value;
      else
        s.values.emplace(std::string(key), value);
    } else if (auto it = s.values.find(key); it != s.values.end()) {
      s.values.erase(it);
    }
  } catch (...) {
    s.broken = true;
  }
}

}  // namespace nimbra
