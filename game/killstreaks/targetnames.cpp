/*
 * Indexes map entities by their targetname so that a target can be looked up, and passes the
 * reading of brush-model references on to the world code.
 */
#include "game/killstreaks/targetnames.hpp"

#include "game/world/brush_models.hpp"

namespace killstreaks {
namespace {

// Null means the key is absent; a key with an empty value still gives a pointer, so empty names
// enter the index.
const std::string* value_of(const drelk::MapEntity& e, const std::string& key) {
  auto it = e.find(key);
  return it == e.end() ? nullptr : &it->second;
}

}  // namespace

std::unordered_map<std::string_view, const drelk::MapEntity*> entities_by_targetname(
    std::span<const drelk::MapEntity> entities) {
  static const std::string kTargetname = "targetname";
  std::unordered_map<std::string_view, const drelk::MapEntity*> index;
  // Assigning through the subscript replaces an earlier entity of the same name.
  for (const drelk::MapEntity& e : entities)
    if (const std::string* name = value_of(e, kTargetname)) index[*name] = &e;
  return index;
}

std::optional<std::uint64_t> inline_brush_model(std::string_view model) {
  // The world build's own reading, so that both read a model alike.
  return world::brush_model_number(model);
}

}  // namespace killstreaks
