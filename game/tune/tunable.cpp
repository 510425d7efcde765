/*
 * Turns each read through a declaration into a store lookup. The forms with a part build the key
 * with key_of first, so a value and its `has` check ask for the same key.
 */
#include "game/tune/tunable.hpp"

#include "game/tune/store.hpp"

namespace tune {

std::string key_of(const Tunable& t, std::string_view part) {
  std::string key(t.name);
  // A name without "{}" comes back unchanged, and `part` is ignored.
  if (auto at = key.find("{}"); at != std::string::npos) key.replace(at, 2, part);
  return key;
}

float get(const Tunable& t) { return tune_get(t.name, t.default_value); }
float get(const Tunable& t, std::string_view part) { return tune_get(key_of(t, part), t.default_value); }
float get_live(const Tunable& t, float live_default) { return tune_get(t.name, live_default); }
float get_live(const Tunable& t, std::string_view part, float live_default) {
  return tune_get(key_of(t, part), live_default);
}
bool has(const Tunable& t) { return tune_has(t.name); }
bool has(const Tunable& t, std::string_view part) { return tune_has(key_of(t, part)); }

}  // namespace tune
