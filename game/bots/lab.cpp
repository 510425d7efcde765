/*
 * Turns TARNWICK_BOTLAB into a list of names on first use, logs it when not empty, and answers
 * exact lookups from that kept list until it is forgotten.
 */
#include "game/bots/lab.hpp"

#include <algorithm>

#include "base/built_once.hpp"
#include "base/debug_text.hpp"
#include "base/env.hpp"
#include "base/utf8.hpp"
#include "engine/core/log.hpp"

namespace bots {

std::vector<std::string> bots_lab_parse(std::optional<std::string_view> value) {
  std::vector<std::string> out;
  if (!value) return out;
  std::string_view rest = *value;
  for (;;) {
    const std::size_t comma = rest.find(',');
    // With no comma left, the count is npos and substr takes all that remains. For "a,,b" the
    // pieces are "a", an empty one that is dropped, and "b".
    std::string_view piece = base::trim_unicode(rest.substr(0, comma));
    if (!piece.empty()) out.emplace_back(piece);
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return out;
}

std::string bots_lab_text(const std::vector<std::string>& list) {
  std::string out = "[";
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i) out += ", ";
    out += base::debug_quote(list[i]);
  }
  return out + "]";
}

namespace {
// The static is made on the first call, and reading and forgetting both reach the same one through
// here.
base::BuiltOnce<std::vector<std::string>>& lab_once() {
  static base::BuiltOnce<std::vector<std::string>> once;
  return once;
}
}  // namespace

const std::vector<std::string>& bots_lab_list() {
  return lab_once().get([] {
    auto value = base::env_text("TARNWICK_BOTLAB");
    auto l = bots_lab_parse(value ? std::optional<std::string_view>(*value) : std::nullopt);
    if (!l.empty()) eng::log::info_to("tarnwick::bots::lab", "bot lab experiments: {}", bots_lab_text(l));
    return l;
  });
}

void bots_lab_forget() { lab_once().forget(); }

bool bots_lab_has(std::string_view name) {
  const auto& list = bots_lab_list();
  return std::find(list.begin(), list.end(), name) != list.end();
}

}  // namespace bots
