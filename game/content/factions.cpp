/*
 * Scans a zone's model names for marks of the British and Russian factions and picks flag models
 * to match. The names in TeamFactions are views of string literals, so copies outlive the zone.
 */
#include "game/content/factions.hpp"

namespace content {

TeamFactions team_factions_of_zone(const drelk::Zone& zone) {
  bool british = false, russian = false;
  for (const auto& a : zone.assets) {
    const auto* m = drelk::asset_if<drelk::XModelAsset>(&a.value);
    if (m == nullptr) continue;
    const std::string_view n = m->name;
    // Case counts here: "BODY_MP_dez" is passed over.
    if (n.size() < 8 || !n.starts_with("body_mp_")) continue;
    // Both marks only ever turn on, so the order of the assets does not matter.
    british = british || n.find("dez") != std::string_view::npos;
    russian = russian || n.find("russian") != std::string_view::npos || n.find("spetsnaz") != std::string_view::npos;
  }
  TeamFactions f;
  if (british) f.allies_name = "british", f.allies_prefix = "UK", f.allies_key = "dez";
  if (russian) f.axis_name = "russian", f.axis_prefix = "RU", f.axis_key = "soviet";
  return f;
}

// Null factions give the American and opfor flags; any owner above 1 is neutral.
std::string_view dom_flag_model(std::uint8_t owner, const TeamFactions* factions) {
  if (owner == 0) return factions && factions->allies_key == "dez" ? "prop_flag_brit" : "prop_flag_american";
  if (owner == 1) return factions && factions->axis_key == "soviet" ? "prop_flag_russian" : "prop_flag_opfor";
  return "prop_flag_neutral";
}

TeamFactions team_factions(const Content& content) {
  if (content.zone_count() == 0) return {};
  return team_factions_of_zone(content.zone(0));
}

}  // namespace content
