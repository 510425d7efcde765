#pragma once
// One home per tunable: each tuning key is declared once, by the folder whose
// feature it tunes (its tunables.hpp), with its default, its range and what it
// does; every read goes through that declaration, so the default the tuning
// file lists is the one the game uses.
//
// The range documents the values the feature expects and checks the declared
// default at compile time; it is not applied to what the tuning file sets
// (callers clamp where they always have).
#include <limits>
#include <string>
#include <string_view>

namespace tune {

// An open end of a range.
inline constexpr float kNoLimit = std::numeric_limits<float>::infinity();

struct Tunable {
  std::string_view name;  // the key; "{}" stands for a part filled in at the read (a map's name, a kind)
  float default_value;
  float min, max;
  std::string_view meaning;

  consteval Tunable(std::string_view name_, float default_, float min_, float max_, std::string_view meaning_)
      : name(name_), default_value(default_), min(min_), max(max_), meaning(meaning_) {
    // A throw here makes the declaration fail to compile.
    if (name.empty()) throw "a tunable needs a name";
    if (!(min <= default_value && default_value <= max)) throw "a tunable's default lies outside its range";
  }
};

// The key of a tunable whose name holds "{}": the first "{}" replaced by `part`.
std::string key_of(const Tunable& t, std::string_view part);

// The tunable's value: the look layer's, else the tuning file's, else the
// declared default (registered so the tuning file lists it).
float get(const Tunable& t);
// The same for the key with "{}" filled in by `part` (a map's name, a kind).
float get(const Tunable& t, std::string_view part);

// For the few keys whose default follows the game's state (the map's own
// weather, a built-in look, a preset): the value with `live_default` in place
// of the declared one, which is the default when that state gives none.
float get_live(const Tunable& t, float live_default);
float get_live(const Tunable& t, std::string_view part, float live_default);

// Whether the tuning file sets the key.
bool has(const Tunable& t);
bool has(const Tunable& t, std::string_view part);

}  // namespace tune
