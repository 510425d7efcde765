/*
 * Expands the TW_KEY_CODES list into parallel name and code arrays, so one index serves both
 * key_code_name and the reverse lookup.
 */
#include "engine/input/key_code.hpp"

#include <array>
#include <string_view>
#include <unordered_map>

namespace eng {

namespace {
#define TW_KEY_NAME(name) std::string_view{#name},
constexpr std::string_view kNames[] = {TW_KEY_CODES(TW_KEY_NAME)};
#undef TW_KEY_NAME
#define TW_KEY_VALUE(name) KeyCode::name,
constexpr KeyCode kCodes[] = {TW_KEY_CODES(TW_KEY_VALUE)};
#undef TW_KEY_VALUE
// Unidentified follows the listed keys, so its value equals their count and falls just past
// kNames.
static_assert(std::size(kNames) == static_cast<std::size_t>(KeyCode::Unidentified));
}  // namespace

std::span<const KeyCode> all_key_codes() { return kCodes; }

std::string_view key_code_name(KeyCode key) {
  const auto i = static_cast<std::size_t>(key);
  return i < std::size(kNames) ? kNames[i] : std::string_view{"Unidentified"};
}

std::optional<KeyCode> key_code_from_name(std::string_view name) {
  // Built on the first call and never freed, so lookups still work during static destruction.
  static const auto* index = [] {
    auto* m = new std::unordered_map<std::string_view, KeyCode>;
    for (std::size_t i = 0; i < std::size(kNames); ++i) m->emplace(kNames[i], kCodes[i]);
    return m;
  }();
  auto it = index->find(name);
  if (it == index->end()) return std::nullopt;
  return it->second;
}

}  // namespace eng
