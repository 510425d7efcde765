/*
 * Holds the ordered network field lists of five kinds of state and numbers their field names as
 * columns, one numbering per kind. The list builders run once, on the first use of tables(), which
 * then derives each kind's layout from its finished lists. The public functions return references
 * into that static result, so they stay valid for the rest of the run. Order carries meaning
 * throughout: a field's place decides its column number, and the entity variants patch the shared
 * list by index.
 */
#include "drelk/demo/columns.hpp"

#include <array>

namespace drelk::demo {
namespace {

using List = std::vector<NetField>;

// No caller passes flags, so the fields added here all have flags 0; a call without a width gets
// 32 bits.
void add(List& l, std::string name, std::int32_t bits = 32, std::int32_t flags = 0) {
  l.push_back({std::move(name), bits, flags});
}
// Adds one field per element with the index in its name: base "origin" with n = 3 gives origin[0],
// origin[1] and origin[2].
void add_array(List& l, const std::string& base, int n, std::int32_t bits = 32) {
  for (int i = 0; i < n; ++i) add(l, base + "[" + std::to_string(i) + "]", bits);
}

// The entity fields shared by every entity type, in order (59 names).
List base_entity_list() {
  List l;
  add(l, "eType", 8);
  add(l, "eFlags", 24);
  // Each prefix yields nine fields, such as lerp.pos.trType and lerp.pos.trBase[0], so the two
  // take indices 2 to 19 and "time" lands at 20.
  for (const char* tr : {"lerp.pos", "lerp.apos"}) {
    std::string b = tr;
    add(l, b + ".trType", 8);
    add(l, b + ".trTime");
    add(l, b + ".trDuration");
    add_array(l, b + ".trBase", 3, 0);
    add_array(l, b + ".trDelta", 3, 0);
  }
  add(l, "time");
  add(l, "time2");
  add_array(l, "origin", 3, 0);
  add_array(l, "angles", 3, 0);
  add(l, "ownerNum", 10);
  add(l, "targetNum", 10);
  add(l, "attackerNum", 10);
  add(l, "groundNum", 10);
  add(l, "soundLoop", 8);
  add(l, "surface", 8);
  add(l, "modelIndex", 10);
  add(l, "clientNum", 8);
  add(l, "iconHead", 8);
  add(l, "iconTeam", 2);
  add(l, "solid", 24);
  add(l, "eventParm", 8);
  add(l, "eventSequence", 8);
  add_array(l, "events", 4, 8);
  add_array(l, "eventParms", 4, 8);
  add(l, "weapon", 7);
  add(l, "weaponModel", 4);
  add(l, "animLegs", 10);
  add(l, "animTorso", 10);
  add(l, "pitchWaist", 0);
  add(l, "pitchTorso", 0);
  add_array(l, "partMask", 4);
  return l;
}

// Each entity type's list: the shared fields with a few type-specific
// replacements or additions (14 extra names over the 13 lists).
std::vector<List> entity_lists() {
  const List base = base_entity_list();
  std::vector<List> lists(13, base);
  // Only the name changes; the slot keeps its width and flags. Index 50 is weaponModel with 4 bits
  // in the shared list, so fuseTime is a 4-bit field too. A field inserted into or removed from
  // base_entity_list shifts these indices, and the calls below would then rename other fields.
  auto replace = [](List& l, std::size_t at, std::string name) { l[at].name = std::move(name); };
  // Types 1-8 carry one or two fields of their own in place of shared ones.
  replace(lists[1], 50, "fuseTime");
  replace(lists[2], 51, "ladderNum");
  replace(lists[3], 50, "moverState");
  replace(lists[3], 51, "moverSpeed");
  replace(lists[4], 52, "itemIndex");
  replace(lists[5], 53, "beamWidth");
  replace(lists[6], 54, "fxId");
  replace(lists[6], 55, "fxLoop");
  replace(lists[7], 56, "turretYaw");
  replace(lists[8], 57, "vehicleState");
  // Type 9 drops one shared field, type 10 adds one.
  lists[9].erase(lists[9].begin() + 58);
  // Appended at the end, so the shared fields keep indices 0 to 58 and this one gets 59. List 9 is
  // one shorter than the shared list, at 58 entries, having lost partMask[3].
  lists[10].push_back({"vehicleTurret", 16, 0});
  replace(lists[11], 44, "missileFlags");
  replace(lists[12], 45, "planeTeam");
  replace(lists[12], 46, "planeOwner");
  return lists;
}

// The names are all different, so with "number" in column 0 the field at index i gets column i +
// 1. The 141 fields fill columns 1 to 141: commandTime is 1 and ammo[0], at index 67, is 68.
List player_list() {
  List l;
  add(l, "commandTime");
  add(l, "pm_type", 8);
  add(l, "bobCycle", 8);
  add(l, "pm_flags", 21);
  add(l, "pm_time", -16);
  add_array(l, "origin", 3, 0);
  add_array(l, "velocity", 3, 0);
  add_array(l, "viewangles", 3, 0);
  add_array(l, "delta_angles", 3, 16);
  add(l, "gravity", 16);
  add(l, "speed", 16);
  add(l, "groundEntityNum", 10);
  add(l, "viewHeightTarget", -8);
  add(l, "viewHeightCurrent", 0);
  add(l, "weapon", 7);
  add(l, "weaponState", 5);
  add(l, "weaponTime", -16);
  add(l, "weaponDelay", -16);
  add(l, "grenadeTimeLeft", -16);
  add(l, "clientNum", 8);
  add(l, "eFlags", 24);
  add(l, "eventSequence", 8);
  add_array(l, "events", 4, 8);
  add_array(l, "eventParms", 4, 8);
  add(l, "leanf", 0);
  add(l, "adsProgress", 0);
  add(l, "spreadOverride", 6);
  add(l, "damageEvent", 8);
  add(l, "damageYaw", 8);
  add(l, "damagePitch", 8);
  add(l, "damageCount", 7);
  add(l, "proneDirection", 0);
  add(l, "proneTorsoPitch", 0);
  add(l, "viewlocked", 2);
  add(l, "viewlocked_entNum", 16);
  add(l, "cursorHint", 8);
  add(l, "cursorHintString", -8);
  add(l, "locationSelectionInfo", 8);
  add(l, "shellshockIndex", 4);
  add(l, "shellshockTime", 32);
  add(l, "shellshockDuration", 16);
  add(l, "sprintTime", 32);
  add(l, "aimSpreadScale", 0);
  add(l, "fTorsoPitch", 0);
  add(l, "fWaistPitch", 0);
  add(l, "holdBreath", 1);
  add(l, "jumpTime", 32);
  add(l, "jumpOriginZ", 0);
  add_array(l, "stats", 5);
  add_array(l, "ammo", 32, 10);
  add_array(l, "ammoclip", 32, 8);
  add_array(l, "weapons", 4);
  add_array(l, "weaponold", 4);
  add_array(l, "perks", 2);
  return l;
}

// Each kind has its own layout, so a name may recur across kinds: perks is a single field here, in
// column 21, while the player list has perks[0] and perks[1].
List client_list() {
  List l;
  add(l, "infoValid", 1);
  add(l, "clientIndex", 8);
  add(l, "team", 2);
  add(l, "modelindex", 8);
  add_array(l, "attachModelIndex", 6, 8);
  add_array(l, "attachTagIndex", 6, 5);
  add(l, "name", -8);
  add(l, "maxSprintTimeMultiplier", 0);
  add(l, "rank", 8);
  add(l, "prestige", 8);
  add(l, "perks", 32);
  add(l, "voiceConnectivityBits", 32);
  add(l, "clanAbbrev", -8);
  add(l, "score", -16);
  return l;
}

List hud_list() {
  List l;
  add(l, "type", 4);
  add(l, "x", 0);
  add(l, "y", 0);
  add(l, "z", 0);
  add(l, "targetEntNum", 10);
  add(l, "fontScale", 0);
  add(l, "font", 4);
  add(l, "alignOrg", 4);
  add(l, "alignScreen", 6);
  add(l, "color.rgba", 32);
  add(l, "fromColor.rgba", 32);
  add(l, "fadeStartTime", 32);
  add(l, "fadeTime", 16);
  add(l, "label", 9);
  add(l, "width", 10);
  add(l, "height", 10);
  add(l, "materialIndex", 8);
  add(l, "offscreenMaterialIdx", 8);
  add(l, "fromWidth", 10);
  add(l, "fromHeight", 10);
  add(l, "scaleStartTime", 32);
  add(l, "scaleTime", 16);
  add(l, "fromX", 0);
  add(l, "fromY", 0);
  add(l, "fromAlignOrg", 4);
  add(l, "fromAlignScreen", 6);
  add(l, "moveStartTime", 32);
  add(l, "moveTime", 16);
  add(l, "time", 32);
  add(l, "duration", 32);
  add(l, "value", 0);
  add(l, "text", 9);
  add(l, "sort", 0);
  add(l, "glowColor.rgba", 32);
  add(l, "fxBirthTime", 32);
  add(l, "fxLetterTime", 12);
  add(l, "fxDecayStartTime", 16);
  add(l, "fxDecayDuration", 16);
  add(l, "soundID", 5);
  add(l, "flags", 3);
  return l;
}

List objective_list() {
  List l;
  add(l, "origin[0]", 0);
  add(l, "origin[1]", 0);
  add(l, "origin[2]", 0);
  add(l, "icon", 12);
  add(l, "entNum", 10);
  add(l, "teamNum", 4);
  return l;
}

// Both arrays are indexed by the numeric value of StateKind, so slot k of each describes the same
// kind. Only the entity slot holds several lists, one per entity type; the others hold one.
struct Tables {
  std::array<std::vector<List>, 5> lists;
  std::array<ColumnLayout, 5> layouts;
};

const Tables& tables() {
  static const Tables t = [] {
    Tables out;
    out.lists[0] = entity_lists();
    out.lists[1] = {player_list()};
    out.lists[2] = {client_list()};
    out.lists[3] = {hud_list()};
    out.lists[4] = {objective_list()};
    for (std::size_t k = 0; k < 5; ++k) {
      ColumnLayout& layout = out.layouts[k];
      // Goes in first so that it is column 0 in every layout; no field list contains this name.
      layout.columns.emplace("number", 0);
      // A name already present keeps its first number, and since the next number is the map's
      // size, no gaps arise. For entities the first list gives the 59 shared names columns 1 to
      // 59, and the later lists add only their own: fuseTime gets 60, ladderNum 61 and planeOwner
      // 73, for a count of 74.
      for (const auto& list : out.lists[k])
        for (const auto& f : list) layout.columns.emplace(f.name, static_cast<std::uint32_t>(layout.columns.size()));
      layout.count = static_cast<std::uint32_t>(layout.columns.size());
    }
    return out;
  }();
  return t;
}

std::size_t index_of(StateKind kind) {
  auto i = static_cast<std::size_t>(kind);
  return i < 5 ? i : 0;  // an unknown tag reads as the entity layout
}

}  // namespace

// An unknown name gives nullopt rather than 0, because 0 is the real column of "number".
std::optional<std::uint32_t> ColumnLayout::column(std::string_view name) const {
  auto it = columns.find(std::string(name));
  if (it == columns.end()) return std::nullopt;
  return it->second;
}

// The lists and the layout go through the same index_of, so for an unknown kind both fall back to
// the entity tables and still match each other.
const std::vector<std::vector<NetField>>& net_field_lists(StateKind kind) { return tables().lists[index_of(kind)]; }
const ColumnLayout& column_layout(StateKind kind) { return tables().layouts[index_of(kind)]; }

}  // namespace drelk::demo
