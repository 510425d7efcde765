#pragma once
// The in-match class and team menus' logic: the base game's own menus
// ("changeclass", "team_marinesopfor", "class") answer with
// scriptMenuResponse; these systems turn the answers into a chosen class, a
// team request, a pause menu or a leave, open the class menu when the local
// player's pawn appears and apply team changes to the pawns.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/app.hpp"
#include "engine/core/entity.hpp"
#include "game/loadout/loadout.hpp"
#include "game/match/records/team.hpp"
#include "game/ui/record_set.hpp"

namespace ui::ingame {

inline constexpr std::string_view kClassMenu = "changeclass";
inline constexpr std::string_view kTeamMenu = "team_marinesopfor";
inline constexpr std::string_view kNextSpawnNotice = "@MP_CHANGE_CLASS_NEXT_SPAWN";
// A class choice made this long into a match while playing waits for the next spawn.
inline constexpr float kNoticeAfterSeconds = 15.0f;

// What the response handler knows of the player whose menus answered.
struct PlayerFacts {
  bool awaiting = false, dead = false, equipped = false;
};
struct ResponseContext {
  std::uint32_t players = 1;  // local players
  float now = 0;              // match time, seconds
  std::optional<float> match_start;
  bool hub = false;
};
// A class name ("custom1", "assault_mp") to the class it hands out; none when it does not resolve.
using ClassResolver = std::function<std::optional<loadout::PawnClass>(const MenuCore&, const StatsStore&,
                                                                      const assets::ContentHandle&, std::string_view)>;
ClassResolver state_class_resolver();

struct ResponseEffects {
  std::optional<loadout::PawnClass> chosen;  // for the answering slot (slots 0 to 3 only)
  std::optional<std::string> notice;         // a popup line for the HUD
};

// Drains the queued menu responses and acts on them for `slot`; a team
// answer leaves the pending team request in the state.
ResponseEffects menu_responses_apply(MenuRecords state, std::uint32_t slot, const PlayerFacts& facts,
                                     const ResponseContext& ctx, const ClassResolver& resolve);

// The team a request moves a pawn to: "axis", "allies", or the smaller team
// for anything else (the pawn's own on a tie; the counts include the pawn).
match::Team team_switch_choice(std::string_view request, match::Team current, std::uint32_t allies, std::uint32_t axis);

// How long a guest's team request waits for the host's word before the
// host's older word counts again (a lost link's retransmissions included).
inline constexpr float kTeamAskWait = 10.0f;

// The menus' team (the pause panel's, the class menu's: `chose_axis` and
// "ui_team") becomes `team`.
void menus_take_team(MenuCore& core, match::Team team);

// Closes every open menu (their close scripts run).
void close_all_menus(MenuRecords state);
// Writes the split-screen players' changed stats, drops their contexts and
// clears the split-screen menus' flags.
void drop_local_player_uis(LocalMenus& local);

// The class a local player starts with when no class menu asks for one
// (an install without the class menu, the hub): the first default class the
// class menu offers, else (no class table) the stock rifle and a pistol.
inline constexpr std::string_view kFirstDefaultClass = "assault_mp";
loadout::PawnClass starting_class(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content,
                                  const ClassResolver& resolve);
// Every local pawn (slots 0 to 3) without a class that is not in `waiting`
// (the pawns that wait for their class menu) gets the starting class in its
// slot's pending class, unless that slot holds a class already.
void give_starting_classes(eng::World& world, std::span<const eng::Entity> waiting);

// Resource: a match started without the front end has its menus on the
// way (their read runs and the install holds them). A local player that
// spawns meanwhile is held, as at the class menu, with no class given; once
// the read is over the spawn is answered as if it came then: the class menu,
// or (no class menu, a failed read) the hold lifted where the player stands.
struct MatchMenusLoading {
  bool over = false;                        // the read ended, whatever it gave
  std::optional<eng::Entity> spawned;       // the local player that spawned meanwhile
  std::vector<eng::Entity> held;            // the pawns held for the menus
};

// Resource: a harness that drives the local player from its spawn with the
// class the start gave it (the developer class of TARNWICK_LOADOUT, else the
// starting class) has the spawn open no class menu.
struct SpawnClassMenuSkipped {};

// When the local player's pawn appears: the class menu and the wait for its
// answer, or the starting class; held while the match's menus load.
void spawn_class_menu_open(eng::World& world);
void ingame_menu_input(eng::World& world);
void team_switch_apply(eng::World& world);

// The response handler for a split-screen slot whose context is live, with
// that slot's pawn's state.
ResponseEffects ingame_class_menu(eng::World& world, MenuRecords state, std::uint32_t slot, const PlayerFacts& facts);
// Hands a response handler's effects to the match (chosen class, notice).
void apply_effects(eng::World& world, std::uint32_t slot, ResponseEffects effects);
// The three states of the pawn of a local slot; all false without one.
PlayerFacts slot_player_facts(const eng::World& world, std::uint64_t slot);

void ingame_menus_register(eng::App& app);

}  // namespace ui::ingame
