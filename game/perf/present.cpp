/*
 * Matches words in comma-separated lists and turns environment text into window settings. from_env
 * keeps the raw text and present_settings_apply parses it on use, so text that does not parse
 * leaves the window's field as it was.
 */
#include "game/perf/present.hpp"

#include <optional>

#include "base/env.hpp"
#include "base/utf8.hpp"

namespace perf {

bool perf_option_set(std::string_view list, std::string_view option) {
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = list.find(',', start);
    // The last piece has no comma after it and runs to the end. For "a, b" the pieces are "a" and
    // " b", the second matching "b" once trimmed.
    const std::string_view piece = list.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    if (base::trim_unicode(piece) == option) return true;
    if (comma == std::string_view::npos) return false;
    start = comma + 1;
  }
}

bool perf_option_set_env(std::string_view option) {
  auto v = base::env_text("TARNWICK_PERF");
  return v && perf_option_set(*v, option);
}

PresentSwitches PresentSwitches::from_env() {
  return {base::env_text("TARNWICK_FRAMELATENCY"), base::env_text("TARNWICK_PRESENT")};
}

void present_settings_apply(const PresentSwitches& switches, eng::Window& window) {
  if (const auto& v = switches.frame_latency) {
    if (auto n = base::parse_u32(*v); n && *n >= 1 && window.desired_maximum_frame_latency != *n)
      window.desired_maximum_frame_latency = *n;
  }
  if (const auto& v = switches.present) {
    std::optional<eng::PresentMode> mode;
    if (*v == "fifo") mode = eng::PresentMode::Fifo;
    else if (*v == "mailbox") mode = eng::PresentMode::Mailbox;
    else if (*v == "immediate") mode = eng::PresentMode::Immediate;
    // Matching is exact, so an unknown word or "Fifo" leaves mode empty and the window's present
    // mode unchanged.
    if (mode && window.present_mode != *mode) window.present_mode = *mode;
  }
}

}  // namespace perf
