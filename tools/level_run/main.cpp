// tarnwick-level-run INSTALL MAP SCRIPT... [--frames N] [--time-budget S|off]:
// runs level scripts on a map of an install without a rendered world, within
// the game's bounds, and prints the transcript. A SCRIPT is a file, or the
// name of a level script in the map's zone. --time-budget puts another bound
// on a frame's wall-clock time (seconds, or "off" for none) in place of the
// game's, so that a test meets the bound it checks on any machine.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/ascii.hpp"
#include "base/fs.hpp"
#include "base/number.hpp"
#include "lsc/level_zone/level_run.hpp"

int main(int argc, char** argv) {
  std::vector<std::string> positional;
  level_run::Options options;
  // Scripts run within the bounds the game gives them.
  options.game_bounds = true;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--frames") {
      auto n = i + 1 < argc ? base::parse_i32(argv[i + 1]) : std::nullopt;
      if (!n || *n < 0) {
        std::fprintf(stderr, "tarnwick-level-run: --frames needs a count\n");
        return 2;
      }
      options.frames = *n;
      ++i;
    } else if (a == "--time-budget") {
      const std::string_view v = i + 1 < argc ? argv[i + 1] : "";
      auto s = v == "off" ? std::optional<double>() : base::parse_f64(v);
      if (v != "off" && (!s || !(*s >= 0) || !std::isfinite(*s))) {
        std::fprintf(stderr, "tarnwick-level-run: --time-budget needs seconds or off\n");
        return 2;
      }
      options.time_budget = s;
      ++i;
    } else {
      positional.emplace_back(a);
    }
  }
  if (positional.size() < 3) {
    std::fprintf(stderr, "usage: tarnwick-level-run INSTALL MAP SCRIPT... [--frames N] [--time-budget S|off]\n");
    return 2;
  }
  auto map = level_run::load_map(positional[0], positional[1]);
  if (!map) {
    std::fprintf(stderr, "tarnwick-level-run: %s\n", map.error().to_string().c_str());
    return 1;
  }
  std::vector<level_run::Script> scripts;
  for (std::size_t i = 2; i < positional.size(); ++i) {
    const std::string& name = positional[i];
    std::error_code ec;
    if (std::filesystem::is_regular_file(name, ec)) {
      auto bytes = base::read_file(name);
      if (!bytes) {
        std::fprintf(stderr, "tarnwick-level-run: cannot read %s\n", name.c_str());
        return 1;
      }
      scripts.push_back({name, std::string(bytes->begin(), bytes->end())});
      continue;
    }
    const level_run::Script* found = nullptr;
    for (const auto& s : map->scripts)
      if (base::iequals(s.path, name) || base::iequals(s.path, name + ".lsc")) found = &s;
    if (!found) {
      std::fprintf(stderr, "tarnwick-level-run: no script %s\n", name.c_str());
      return 1;
    }
    scripts.push_back(*found);
  }
  // The runner shows what scripts print.
  setenv("LSC_PRINTLN", "1", 0);
  for (const std::string& line : level_run::run_level(*map, scripts, options)) std::printf("%s\n", line.c_str());
  return 0;
}
