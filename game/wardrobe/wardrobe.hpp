#pragma once
// The wardrobe: who wears which character in a match, the zones read in the
// background for those characters, their dressed models ("outfits") and
// the local player's first-person arms; the plugin also registers the
// first- or third-person view of each local slot (wardrobe::camera).
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/random.hpp"
#include "drelk/zone/zone.hpp"
#include "engine/core/app.hpp"
#include "game/wardrobe/arms.hpp"
#include "game/wardrobe/catalogue.hpp"
#include "game/wardrobe/job.hpp"

namespace drelk {
class QzdArchiveSet;
}
namespace models {
struct ZoneModel;
}

namespace wardrobe {

// What a finished zone read hands back.
struct ReadZones {
  std::vector<drelk::Zone> zones;
  std::shared_ptr<const drelk::QzdArchiveSet> archives;  // Grenmark reads: the mounted Grenmark set
};
struct PendingRead {
  ZoneSet zone_set;
  std::unique_ptr<Job<ReadZones>> job;
};

// The read of a zone set (the base game's install, or Grenmark's with its
// mounted archives), as a job's body.
std::function<base::Result<ReadZones>()> zone_read(const ZoneSet& set);
// Reads a zone set on a thread of its own (the menus' figures).
std::unique_ptr<Job<ReadZones>> start_zone_read(const ZoneSet& set);

using Outfit = std::vector<std::shared_ptr<const models::ZoneModel>>;

struct Wardrobe {
  std::array<std::vector<const CharacterDef*>, 2> teams;  // at most 8 rows each
  std::vector<PendingRead> pending;
  std::optional<ArmsChoice> arms;
  std::unordered_map<std::string, const CharacterDef*> by_name;  // bot name -> row
  std::unordered_map<std::string, Outfit> outfits;               // character key -> models
  const CharacterDef* local = nullptr;
  std::unique_ptr<Job<bool>> rig_warmup;
  std::shared_ptr<const models::ZoneModel> arms_model;
};

// On a pawn whose body is a stand-in team-default body while its character loads.
struct Provisional {};

// h = h * 31 + byte over the name's bytes, wrapping, from 0.
std::uint64_t name_hash(std::string_view name);

const CharacterDef* worn_character(const Wardrobe& w, std::string_view name, std::uint8_t team, bool local);
const Outfit* ready_outfit(const Wardrobe& w, std::string_view name, std::uint8_t team, bool local);
bool outfit_pending(const Wardrobe& w, std::string_view name, std::uint8_t team, bool local);
// local, then team 0's list, then team 1's; each key once.
std::vector<const CharacterDef*> worn_characters(const Wardrobe& w);

// A Harnak row whose zone is the map's own (ignoring ASCII case): dressed
// from the map's zones, never read again.
bool from_map(const CharacterDef& row, std::string_view map_key);

// The team choice, without threads or logging.
struct TeamInput {
  std::vector<std::string> bots;  // the team's bot names, in order
  bool spectator_seat = false;    // a spectator match whose local team this is
};
// The wardrobe's environment switches, read as its plugin is built (a
// resource inserted before it is kept).
struct WardrobeSwitches {
  bool sim = false;                       // a simulation run (dev::SimRun, set by the plugin)
  std::optional<std::string> cast;        // TARNWICK_CAST
  std::optional<std::string> dummy_char;  // TARNWICK_DUMMY_CHAR
  static WardrobeSwitches from_env();
};
struct ChoiceInput {
  std::string map_key;
  std::array<TeamInput, 2> teams;
  bool sim = false;                       // a simulation run (dev::SimRun, set by the plugin)
  std::optional<std::string> cast;        // TARNWICK_CAST
  std::optional<std::string> dummy_char;  // TARNWICK_DUMMY_CHAR
};
// The zone sets a team may draw from: rows of side t (Grenmark, or Harnak
// of another zone than the map's), first occurrences of zone sets that at
// least three rows of side t share.
std::vector<ZoneSet> team_candidates(std::uint8_t team, std::string_view map_key);
// Fills teams and by_name, in the order the match start needs them; the
// lines name who wears what ("<name> wears <display name> (<game>)").
std::vector<std::string> choose_teams(Wardrobe& w, const ChoiceInput& in, base::ChaCha12Rng& rng);
// The zone sets to read after the choice, each once, first seen first.
std::vector<ZoneSet> zones_to_read(const Wardrobe& w, std::string_view map_key);

// The debug form of an optional name list: None or Some(["a", "b"]).
std::string debug_name_list(const std::vector<std::string>* names);
std::string quoted_list(const std::vector<std::string>& names);

// On entering a match: every character's outfit finished from the zones
// read so far.
void finish_wardrobe(eng::World& world);

struct WardrobePlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace wardrobe
