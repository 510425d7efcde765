#include "game/killstreaks/targetnames.hpp"

#include <limits>

#include "game/world/brush_models.hpp"

namespace killstreaks {
namespace {

const std::string* value_of(const drelk::MapEntity& e, const std::string& key) {
  auto it = e.find(key);
  return it == e.end() ? nullptr : &it->second;
}

}  // namespace

std::unordered_map<std::string_view, const drelk::MapEntity*> entities_by_targetname(
    std::span<const drelk::MapEntity> entities) {
  static const std::string kTargetname = "targetname";
  std::unordered_map<std::string_view, const drelk::MapEntity*> index;
  for (const drelk::MapEntity& e : entities)
    if (const std::string* name = value_of(e, kTargetname)) index[*name] = &e;
  return index;
}

std::optional<std::uint64_t> inline_brush_model(std::string_view model) {
  if (model.size() < 2 || model[0] != '*') return std::nullopt;
  std::string_view digits = model.substr(1);
  if (digits[0] == '+') digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  std::uint64_t n = 0;
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto d = static_cast<std::uint64_t>(c - '0');
    if (n > (kMax - d) / 10) return std::nullopt;
    n = n * 10 + d;
  }
  return n;
}

std::unordered_set<std::uint64_t> scripted_brush_models(std::span<const drelk::MapEntity> entities) {
  return world::hub_brush_models_from_entities(entities);
}

}  // namespace killstreaks
