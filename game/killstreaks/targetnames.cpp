#include "game/killstreaks/targetnames.hpp"

#include <limits>

namespace killstreaks {
namespace {

const std::string* value_of(const drelk::MapEntity& e, const std::string& key) {
  auto it = e.find(key);
  return it == e.end() ? nullptr : &it->second;
}

std::optional<std::uint64_t> model_number(const drelk::MapEntity& e) {
  static const std::string kModel = "model";
  const std::string* m = value_of(e, kModel);
  return m ? inline_brush_model(*m) : std::nullopt;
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
  static const std::string kTargetname = "targetname", kNoteworthy = "script_noteworthy", kTarget = "target";
  const auto index = entities_by_targetname(entities);
  const auto follow = [&](const drelk::MapEntity& e) -> const drelk::MapEntity* {
    const std::string* t = value_of(e, kTarget);
    if (!t) return nullptr;
    auto it = index.find(*t);
    return it == index.end() ? nullptr : it->second;
  };
  std::unordered_set<std::uint64_t> out;
  for (const drelk::MapEntity& e : entities) {
    if (drelk::ent_classname(e) != "script_brushmodel") continue;
    const auto n = model_number(e);
    if (!n) continue;
    if (const std::string* name = value_of(e, kTargetname);
        name && (*name == "ship_hanger_door" || *name == "ship_hanger_clip" || *name == "rifle_range_door"))
      out.insert(*n);
    const std::string* note = value_of(e, kNoteworthy);
    if (!note || (*note != "deck_target" && *note != "rifle_target_dummy" && *note != "cargoship_target")) continue;
    out.insert(*n);
    const drelk::MapEntity* first = follow(e);
    const drelk::MapEntity* second = first ? follow(*first) : nullptr;
    if (const auto m = second ? model_number(*second) : std::nullopt) out.insert(*m);
  }
  return out;
}

}  // namespace killstreaks
