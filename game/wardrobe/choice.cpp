// Who wears what: the team lists, the bots' characters, the zones to read.
#include <algorithm>

#include "base/ascii.hpp"
#include "base/debug_text.hpp"
#include "game/wardrobe/wardrobe.hpp"

namespace wardrobe {

// Base-31 hash that wraps modulo 2^64. Reading the bytes as unsigned keeps names with non-ASCII
// characters independent of the platform's char sign. "ab" gives 97 * 31 + 98 = 3105.
std::uint64_t name_hash(std::string_view name) {
  std::uint64_t h = 0;
  for (unsigned char b : name) h = h * 31 + b;
  return h;
}

// The local player's row wins even when it is null, then a row assigned by name whatever the team,
// then a pick from the team's list. That pick is stable while the list keeps its length and order:
// "ab" in a list of eight gets 3105 % 8 = 1.
const CharacterDef* worn_character(const Wardrobe& w, std::string_view name, std::uint8_t team, bool local) {
  if (local) return w.local;
  if (auto it = w.by_name.find(std::string(name)); it != w.by_name.end()) return it->second;
  if (team > 1) return nullptr;
  const auto& list = w.teams[team];
  if (list.empty()) return nullptr;
  return list[name_hash(name) % list.size()];
}

// Null means either no character or no outfit yet; outfit_pending tells whether one may still
// come. The pointer leads into w.outfits, so it lasts no longer than the entry.
const Outfit* ready_outfit(const Wardrobe& w, std::string_view name, std::uint8_t team, bool local) {
  const CharacterDef* row = worn_character(w, name, team, local);
  if (!row) return nullptr;
  auto it = w.outfits.find(std::string(row->key));
  return it == w.outfits.end() ? nullptr : &it->second;
}

// Turns false once the read has left w.pending, even if dressing failed, so nobody waits for an
// outfit that is not coming.
bool outfit_pending(const Wardrobe& w, std::string_view name, std::uint8_t team, bool local) {
  const CharacterDef* row = worn_character(w, name, team, local);
  if (!row || w.outfits.contains(std::string(row->key))) return false;
  return std::any_of(w.pending.begin(), w.pending.end(),
                     [&](const PendingRead& p) { return row_has_zone_set(*row, p.zone_set); });
}

std::vector<const CharacterDef*> worn_characters(const Wardrobe& w) {
  std::vector<const CharacterDef*> out;
  const auto add = [&](const CharacterDef* row) {
    if (row && std::find(out.begin(), out.end(), row) == out.end()) out.push_back(row);
  };
  add(w.local);
  for (const auto& team : w.teams)
    for (const CharacterDef* row : team) add(row);
  return out;
}

bool from_map(const CharacterDef& row, std::string_view map_key) {
  return !row.grenmark() && base::iequals(row.zone, map_key);
}

std::vector<ZoneSet> team_candidates(std::uint8_t team, std::string_view map_key) {
  std::vector<ZoneSet> out;
  for (const CharacterDef& row : CHARACTERS) {
    if (character_side(row) != team || from_map(row, map_key)) continue;
    ZoneSet set = zone_set_of(row);
    if (std::find(out.begin(), out.end(), set) != out.end()) continue;
    // Counts over the whole table, since rows sharing a zone set need not be neighbours.
    const auto sharing = std::count_if(CHARACTERS.begin(), CHARACTERS.end(), [&](const CharacterDef& other) {
      return character_side(other) == team && row_has_zone_set(other, set);
    });
    if (sharing >= 3) out.push_back(std::move(set));
  }
  return out;
}

// Draws from rng in a fixed order, team 0 before team 1 and the zone set before the shuffle, so a
// seed repeats its result. A team without members draws nothing.
std::vector<std::string> choose_teams(Wardrobe& w, const ChoiceInput& in, base::ChaCha12Rng& rng) {
  std::vector<std::string> lines;
  if (!in.sim) {
    for (std::uint8_t t = 0; t < 2; ++t) {
      const TeamInput& team = in.teams[t];
      const std::size_t members = team.bots.size() + (team.spectator_seat ? 1 : 0);
      if (members == 0) continue;
      const std::vector<ZoneSet> candidates = team_candidates(t, in.map_key);
      const ZoneSet* chosen = nullptr;
      if (in.cast)
        for (const ZoneSet& c : candidates)
          if (base::iequals(c.zone, *in.cast)) {
            chosen = &c;
            break;
          }
      if (!chosen && !candidates.empty()) chosen = &candidates[rng.uniform_index(0, candidates.size())];
      std::vector<const CharacterDef*> list;
      for (const CharacterDef& row : CHARACTERS) {
        if (character_side(row) != t) continue;
        if (from_map(row, in.map_key) || (chosen && row_has_zone_set(row, *chosen))) list.push_back(&row);
      }
      // Fisher-Yates from the back: each place swaps with a random one at or before it, itself
      // included.
      for (std::size_t i = list.size(); i > 1; --i) std::swap(list[i - 1], list[rng.uniform_index(0, i)]);
      // With 10 bots and 10 rows n is 8, so the ninth bot wears list[0] again.
      const std::size_t n = std::min({members, list.size(), std::size_t{8}});
      if (n > 0)
        for (std::size_t i = 0; i < team.bots.size(); ++i) {
          const CharacterDef* row = list[i % n];
          w.by_name[team.bots[i]] = row;
          lines.push_back(team.bots[i] + " wears " + std::string(row->display_name) + " (" + std::string(row->game()) + ")");
        }
      list.resize(n);
      w.teams[t] = std::move(list);
    }
  }
  // Applies under sim too. It replaces both lists but leaves the rows already in by_name.
  if (in.dummy_char)
    if (const CharacterDef* row = find_character_by_key(*in.dummy_char)) w.teams = {{{row}, {row}}};
  return lines;
}

// Sets come out in wearing order, the local player's first and the arms' last.
std::vector<ZoneSet> zones_to_read(const Wardrobe& w, std::string_view map_key) {
  std::vector<ZoneSet> out;
  const auto add = [&](ZoneSet set) {
    if (std::find(out.begin(), out.end(), set) == out.end()) out.push_back(std::move(set));
  };
  for (const CharacterDef* row : worn_characters(w))
    if (!from_map(*row, map_key)) add(zone_set_of(*row));
  if (w.arms && arms_need_read(*w.arms)) add(w.arms->zone_set);
  return out;
}

std::string quoted_list(const std::vector<std::string>& names) {
  std::string out = "[";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i) out += ", ";
    out += base::debug_quote(names[i]);
  }
  return out + "]";
}

std::string debug_name_list(const std::vector<std::string>* names) {
  return names ? "Some(" + quoted_list(*names) + ")" : "None";
}

}  // namespace wardrobe
