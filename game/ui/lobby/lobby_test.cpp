/*
 * Drives the lobby through its script commands and checks the state and texts that result. A test
 * typically builds new records without menu content, sends commands through run, then reads the
 * lobby's fields or the "ui_pm_" dvars. Those dvars change when the settings are published, so a
 * field set directly shows in its text only after a command has published it. A start passes from
 * a request, through a host election when other members qualify, to take_private_match_settings,
 * which hands out one config per request. Time is passed in as a number, so the election's timeout
 * is checked without waiting.
 */
#include "drelk/generic/menu.hpp"
#include "game/ui/lobby/lobby.hpp"

#include <gtest/gtest.h>

#include "game/dev/dev.hpp"
#include "game/match/bot_names.hpp"
#include "game/ui/state_ops.hpp"
#include "game/ui/ui.hpp"

namespace ui::lobby {
namespace {

// The content pointer is null: the commands tested here work on the lobby and the dvars and need
// no menus.
UiRecords fresh() { return ui_records_new(nullptr, default_setting_pages(), StatsStore{}); }

// The first word is the command and the rest are its arguments. MenuRecords is passed by value but
// refers to the caller's records, so the changes show in the UiRecords given.
void run(MenuRecords s, std::initializer_list<std::string> words) {
  std::vector<std::string> w(words);
  lobby_ui_script(s, w);
}

// Choosing a mode also sets that mode's own time and score limits, which is why both texts are
// checked after a lobbyMode.
TEST(LobbyCommands, ModesLimitsAndTheirTexts) {
  UiRecords s = fresh();
  run(s, {"lobbyMode", "2"});
  EXPECT_EQ(dvar_get(s.core, "ui_pm_mode"), "Game Type: Domination");
  EXPECT_EQ(dvar_get(s.core, "ui_pm_time"), "Time Limit: 30 Minutes");
  EXPECT_EQ(dvar_get(s.core, "ui_pm_score"), "Score Limit: 200");
  run(s, {"lobbyMode", "4"});
  EXPECT_EQ(dvar_get(s.core, "ui_pm_time"), "Time Limit: 30 Minutes");
  EXPECT_EQ(dvar_get(s.core, "ui_pm_score"), "Score Limit: 250");
  run(s, {"lobbyMode", "5"});
  EXPECT_EQ(dvar_get(s.core, "ui_pm_time"), "Time Limit: 10 Minutes");
  EXPECT_EQ(dvar_get(s.core, "ui_pm_score"), "Score Limit: 1");
  // Mode 3 brings a score limit of 4, so one step forward shows 5.
  run(s, {"lobbyMode", "3"});
  run(s, {"lobbyNext", "score"});
  EXPECT_EQ(dvar_get(s.core, "ui_pm_score"), "Score Limit: 5");

  // Without the third-person mode: 9 changes nothing but publishes; from 5 the next mode is 0.
  ASSERT_FALSE(s.lobby.lobby.third_person_offered);
  run(s, {"lobbyMode", "5"});
  // Blanking the text proves that the refused mode 9 still publishes: the mode stays 5 and its
  // name is written again.
  dvar_set(s.core, s.stats, "ui_pm_mode", "");
  run(s, {"lobbyMode", "9"});
  EXPECT_EQ(s.lobby.lobby.mode, 5);
  EXPECT_EQ(dvar_get(s.core, "ui_pm_mode"), "Game Type: Sabotage");
  run(s, {"lobbyNext", "mode"});
  EXPECT_EQ(s.lobby.lobby.mode, 0);
  // A word that is not a number reads as 0, so this selects mode 0.
  run(s, {"lobbyMode", "x"});
  EXPECT_EQ(dvar_get(s.core, "ui_pm_mode"), "Game Type: Team Deathmatch");
  // Set directly, since the command would refuse it. The stored position stays 6; only the reading
  // falls back to 0 while the third-person mode is not offered.
  s.lobby.lobby.mode = 6;
  EXPECT_EQ(lobby_selected_mode(s.lobby.lobby), 0) << "the third-person position reads as Team Deathmatch";

  run(s, {"lobbyNext", "difficulty"});
  EXPECT_EQ(dvar_get(s.core, "ui_pm_difficulty"), "Bot Difficulty: Hardened");
  run(s, {"lobbyNext", "hardcore"});
  EXPECT_EQ(dvar_get(s.core, "ui_pm_hardcore"), "Hardcore: On");
  // 10 minutes is the second of six positions, so five steps pass 60 and arrive at the first, 5
  // minutes.
  for (int i = 0; i < 5; ++i) run(s, {"lobbyNext", "time"});
  EXPECT_EQ(dvar_get(s.core, "ui_pm_time"), "Time Limit: 5 Minutes") << "wraps after 60";
}

// Every stepping setting steps back as well as forward: the left arrow of
// its row runs "lobbyPrev", the right one "lobbyNext".
TEST(LobbyCommands, EverySettingStepsBackAsItStepsForward) {
  struct Case {
    const char* setting;
    const char* dvar;
    const char* shown;
    const char* forward;
    const char* back;
  };
  // Each row gives the text at the start, after one step forward and after one step back. Mode 0
  // steps back to the last one offered, Sabotage, and hardcore has two states, so both directions
  // turn it on.
  const Case cases[] = {
      {"time", "ui_pm_time", "Time Limit: 10 Minutes", "Time Limit: 15 Minutes", "Time Limit: 5 Minutes"},
      {"score", "ui_pm_score", "Score Limit: 75", "Score Limit: 100", "Score Limit: 50"},
      {"difficulty", "ui_pm_difficulty", "Bot Difficulty: Regular", "Bot Difficulty: Hardened",
       "Bot Difficulty: Recruit"},
      {"mode", "ui_pm_mode", "Game Type: Team Deathmatch", "Game Type: Free-for-all", "Game Type: Sabotage"},
      {"hardcore", "ui_pm_hardcore", "Hardcore: Off", "Hardcore: On", "Hardcore: On"},
  };
  for (const Case& c : cases) {
    for (const bool back : {false, true}) {
      UiRecords s = fresh();
      // Publishes the untouched settings first, so that the starting text can be read before a
      // command has run.
      lobby_publish_settings(s.core, s.stats, s.lobby.lobby);
      EXPECT_EQ(dvar_get(s.core, c.dvar), c.shown) << c.setting;
      // New records for each direction, so the forward step cannot influence the backward one.
      run(s, {back ? "lobbyPrev" : "lobbyNext", c.setting});
      EXPECT_EQ(dvar_get(s.core, c.dvar), back ? c.back : c.forward) << c.setting << (back ? " back" : " forward");
      // Back after forward (and forward after back) returns where it was.
      run(s, {back ? "lobbyNext" : "lobbyPrev", c.setting});
      EXPECT_EQ(dvar_get(s.core, c.dvar), c.shown) << c.setting;
    }
  }
  // The first time limit steps back to the last; the default score position steps back from what it shows.
  UiRecords s = fresh();
  s.lobby.lobby.time_limit = 0;
  run(s, {"lobbyPrev", "time"});
  EXPECT_EQ(dvar_get(s.core, "ui_pm_time"), "Time Limit: 60 Minutes");
  // Position 9 stands for the mode's own limit, which is 75 in mode 0. Stepping back therefore
  // gives 50, the limit before 75, and not the one before position 9.
  s.lobby.lobby.score_limit = 9;
  run(s, {"lobbyPrev", "score"});
  EXPECT_EQ(dvar_get(s.core, "ui_pm_score"), "Score Limit: 50");
  // Split screen: back drops the last local player; one player stays one.
  s.lobby.lobby.local_count = 3;
  run(s, {"lobbyPrev", "splitscreen"});
  EXPECT_EQ(s.lobby.lobby.local_count, 2u);
  // Back stops at one player, unlike forward, which wraps from four to one. The first of these two
  // runs goes from 2 to 1 and the second changes nothing.
  run(s, {"lobbyPrev", "splitscreen"});
  run(s, {"lobbyPrev", "splitscreen"});
  EXPECT_EQ(s.lobby.lobby.local_count, 1u);
}

// The rows the arrows step, by their actions.
TEST(LobbyCommands, RowsNameTheSettingTheyStep) {
  struct Case {
    const char* action;
    std::optional<std::string> setting;
  };
  // The command may be written with or without quotes. Opening "next_modes" counts as the mode row
  // although it holds no lobbyNext, while an unknown setting such as "teams" and rows that only
  // open or start something give none.
  const Case cases[] = {
      {R"("play" "mouse_click" ; "uiScript" lobbyNext time ; )", "time"},
      {R"("play" "mouse_click" ; "uiScript" "lobbyNext" "hardcore" ; )", "hardcore"},
      {R"("play" "mouse_click" ; "open" "next_modes" ; )", "mode"},
      {R"("play" "mouse_click" ; "uiScript" lobbyNext splitscreen ; )", "splitscreen"},
      {R"("play" "mouse_click" ; "open" "private_match_maps" ; )", std::nullopt},
      {R"("play" "mouse_click" ; "uiScript" lobbyNext teams ; )", std::nullopt},
      {R"("play" "mouse_click" ; "uiScript" lobbyStart ; )", std::nullopt},
  };
  for (const Case& c : cases) {
    drelk::zone::generic::Item item;
    item.action = c.action;
    EXPECT_EQ(lobby_row_setting(item), c.setting) << c.action;
  }
}

TEST(LobbyCommands, TokensReadAsUnsigned) {
  // The first entry takes the command word's place, so the loop starts at 1. A leading plus is
  // accepted; a minus, an empty word, trailing letters or an overflow give 0 instead of a partial
  // or clamped number.
  const std::vector<std::string> t = {"w", "+7", "-1", "", "+", "12a", "99999999999999999999999", "42"};
  const std::vector<std::uint64_t> want = {0, 7, 0, 0, 0, 0, 0, 42};
  for (std::size_t i = 1; i < t.size(); ++i) EXPECT_EQ(token_as_uint(t, i), want[i]) << "'" << t[i] << "'";
  // An index past the end also reads as 0, so a command without its argument acts as if 0 had been
  // given.
  EXPECT_EQ(token_as_uint(t, 99), 0u);
}

TEST(LobbyRules, BotsNamesAndTeamLimits) {
  UiRecords s = fresh();
  run(s, {"lobbyAdd", "0"});
  run(s, {"lobbyAdd", "0"});
  EXPECT_EQ(s.lobby.lobby.bots[0], (std::vector<std::string>{match::bot_default_name(s.core.bot_lobby, 0),
                                                             match::bot_default_name(s.core.bot_lobby, 1)}));
  // Removing the first bot frees the first default name. The next bot takes it although it joins
  // the other team, so names are handed out across both teams.
  run(s, {"lobbyRemove", "0", "0"});
  run(s, {"lobbyAdd", "3"});  // any nonzero team is team 1
  EXPECT_EQ(s.lobby.lobby.bots[1], (std::vector<std::string>{match::bot_default_name(s.core.bot_lobby, 0)}));
  // Here too a nonzero team means team 1, so 5 removes the bot added with 3.
  run(s, {"lobbyRemove", "5", "0"});
  EXPECT_TRUE(s.lobby.lobby.bots[1].empty());
  run(s, {"lobbyRemove", "0", "7"});  // beyond the bots: nothing
  EXPECT_EQ(s.lobby.lobby.bots[0].size(), 1u);

  // Team 1 full with 9 bots; team 0 holds the player and its bot.
  for (int i = 0; i < 12; ++i) run(s, {"lobbyAdd", "1"});
  // Twelve requests, nine bots: the ones past the limit are dropped without an error.
  EXPECT_EQ(s.lobby.lobby.bots[1].size(), 9u);
  EXPECT_EQ(lobby_team_count(s.lobby.lobby, 1), 9u);
  EXPECT_EQ(lobby_team_count(s.lobby.lobby, 0), 2u);
  // Team 0 starts with the local player and one bot. Seven more bots fill its nine places, and the
  // other five requests do nothing.
  for (int i = 0; i < 12; ++i) run(s, {"lobbyAdd", "0"});
  EXPECT_EQ(s.lobby.lobby.bots[0].size(), 8u) << "the local player counts on its team";
  run(s, {"lobbySwitch", "0"});
  EXPECT_EQ(s.lobby.lobby.teams[0], 0) << "no room on the full team";
}

TEST(LobbyRules, WholeTeamChangeNeedsRoom) {
  struct Case {
    std::uint8_t locals;
    std::size_t bots_on_target;
    bool moves;
  };
  // Local players plus the target team's bots may not exceed nine: 3 + 7 = 10 is refused, while 3
  // + 6 and 1 + 8 both make exactly 9 and move.
  for (const Case& c : std::vector<Case>{{3, 7, false}, {3, 6, true}, {1, 8, true}}) {
    UiRecords s = fresh();
    s.lobby.lobby.local_count = c.locals;
    // Fills the team directly, past the naming and the limit that lobbyAdd applies.
    s.lobby.lobby.bots[1].assign(c.bots_on_target, "b");
    run(s, {"lobbyTeam"});
    // All four slots are checked, not only those in use: the change moves the unused ones too, so
    // players added later join the same team.
    for (std::size_t i = 0; i < 4; ++i)
      EXPECT_EQ(s.lobby.lobby.teams[i], c.moves ? 1 : 0) << int(c.locals) << "+" << c.bots_on_target;
    // The text begins with "All " from two local players on. The refused case of three therefore
    // reads "All Join OpFor".
    EXPECT_EQ(dvar_get(s.core, "ui_pm_team"),
              std::string(c.locals >= 2 ? "All " : "") + (c.moves ? "Join Marines" : "Join OpFor"));
  }
}

TEST(LobbyRules, SplitScreenAddsPlayersThenWraps) {
  UiRecords s = fresh();
  s.local.connected_devices = {{false, 0, "Keyboard and mouse"}, {true, 11, "Pad A"}};
  run(s, {"lobbyNext", "splitscreen"});
  EXPECT_EQ(s.lobby.lobby.local_count, 2);
  // The keyboard is already held by player 1, so the new player gets the free gamepad, identified
  // by its id 11.
  EXPECT_EQ(s.lobby.lobby.devices[1], (LocalDevice{LocalDevice::Kind::Gamepad, 11}));
  EXPECT_EQ(dvar_get(s.core, "ui_pm_split"), "Splitscreen: 2 Players");
  run(s, {"lobbyNext", "splitscreen"});
  run(s, {"lobbyNext", "splitscreen"});
  EXPECT_EQ(s.lobby.lobby.local_count, 4);
  EXPECT_EQ(s.lobby.lobby.devices[2], LocalDevice{}) << "no free device: any controller";
  // A fifth player is not possible, so the step from four returns to one.
  run(s, {"lobbyNext", "splitscreen"});
  EXPECT_EQ(s.lobby.lobby.local_count, 1);
  EXPECT_EQ(dvar_get(s.core, "ui_pm_split"), "Splitscreen: Off");
}

TEST(LobbyRules, DeviceCycleSwapsAHeldDevice) {
  UiRecords s = fresh();
  s.local.connected_devices = {{false, 0, "Keyboard and mouse"}, {true, 5, "Pad"}};
  s.lobby.lobby.local_count = 2;
  s.lobby.lobby.devices[1] = LocalDevice{LocalDevice::Kind::Gamepad, 5};
  // Player 0 steps from the keyboard to the pad that player 1 holds. The two swap, so no device
  // ends up with two players and player 1 is not left without one.
  run(s, {"lobbyDevice", "0"});
  EXPECT_EQ(s.lobby.lobby.devices[0], (LocalDevice{LocalDevice::Kind::Gamepad, 5}));
  EXPECT_EQ(s.lobby.lobby.devices[1], (LocalDevice{LocalDevice::Kind::KeyboardMouse, 0}));
  // After the last connected device comes the default, any controller. It is not a single device,
  // so player 1 keeps the keyboard and no swap is needed.
  run(s, {"lobbyDevice", "0"});
  EXPECT_EQ(s.lobby.lobby.devices[0], LocalDevice{});
  run(s, {"lobbyDevice", "3"});  // beyond the local players: nothing
  EXPECT_EQ(s.lobby.lobby.devices[3], LocalDevice{});
}

TEST(LobbyRules, GuestsOnlyAskForATeamChange) {
  UiRecords s = fresh();
  s.lobby.lobby.in_lobby = true;
  s.lobby.lobby.own_peer = 3;
  // Blanked so that an unwanted publish would show as a text.
  dvar_set(s.core, s.stats, "ui_pm_time", "");
  run(s, {"lobbyNext", "time"});
  EXPECT_EQ(s.lobby.lobby.time_limit, 1);
  EXPECT_EQ(dvar_get(s.core, "ui_pm_time"), "") << "nothing published";
  // A guest does not move itself: the command only raises a flag and its team stays as it was.
  run(s, {"lobbyTeam"});
  EXPECT_TRUE(s.lobby.lobby.switch_team_requested);
  EXPECT_EQ(s.lobby.lobby.teams[0], 0);
  run(s, {"lobbyLeave"});
  // The pending action is a number: these tests see 0 for an invite, 1 for a join, 2 for leaving
  // and 255 for none.
  EXPECT_EQ(s.lobby.lobby.pending_action, 2);
}

TEST(LobbyCommands, JoinCodeAndInvite) {
  UiRecords s = fresh();
  dvar_set(s.core, s.stats, "ui_pm_code", "nope");
  run(s, {"lobbyJoinCode"});
  EXPECT_EQ(s.lobby.lobby.status_text, "A lobby code is 8 letters and numbers, like K7QM-2X9D.");
  EXPECT_EQ(s.lobby.lobby.pending_action, 255);
  // Lower case is accepted in a code, and so is the dash in the middle.
  dvar_set(s.core, s.stats, "ui_pm_code", "k7qm-2x9d");
  run(s, {"lobbyJoinCode"});
  EXPECT_EQ(s.lobby.lobby.pending_action, 1);
  EXPECT_EQ(s.lobby.lobby.status_text, "Joining...");
  // Put back to none by hand, so the check below can tell whether the invite set it.
  s.lobby.lobby.pending_action = 255;
  s.lobby.lobby.connecting = true;
  run(s, {"lobbyInvite"});
  EXPECT_EQ(s.lobby.lobby.pending_action, 255) << "not while connecting";
  s.lobby.lobby.connecting = false;
  run(s, {"lobbyInvite"});
  EXPECT_EQ(s.lobby.lobby.pending_action, 0);
}

TEST(LobbyCommands, MapRowsAreClampedAndRefusedWhenSomeoneLacksTheGame) {
  UiRecords s = fresh();
  const auto& maps = dev::multiplayer_maps();
  ASSERT_FALSE(maps.empty());
  // A row past the end picks the last map instead of being ignored.
  run(s, {"lobbyMap", "100000"});
  EXPECT_EQ(s.lobby.lobby.map, maps.size() - 1);
  EXPECT_EQ(dvar_get(s.core, "ui_mapname"), maps.back().key);
  run(s, {"lobbyMap", "1"});
  EXPECT_EQ(dvar_get(s.core, "ui_pm_map"), "Map: " + maps[1].title);

  // Online: a map some other member lacks is refused and the choice stays.
  s.lobby.lobby.in_lobby = true;
  s.lobby.lobby.own_peer = 0;
  s.lobby.lobby.members = {{"Me", 0, 0, 0b1, 0, 0}, {"Ann", 0, 0, 0b1, 4, 1}};
  // Both members' game bits 0b1 cover this map, so the choice is taken even though the lobby is
  // online.
  run(s, {"lobbyMap", "2"});
  EXPECT_EQ(s.lobby.lobby.map, 2u);
  EXPECT_EQ(lobby_map_refused(s.lobby.lobby, "sorrel_mp_dock"), std::optional<std::string_view>("Sorrel"));
  EXPECT_EQ(lobby_map_refused(s.lobby.lobby, "mp_custom_yard"), std::optional<std::string_view>("that custom map"));
  // Adding bit 2 (0b001 to 0b101) gives Ann the game the "sorrel_" map needs, and the refusal goes
  // away. The custom map is refused for as long as she is there, and allowed once nobody else can
  // lack it.
  s.lobby.lobby.members[1].games = 0b101;
  EXPECT_EQ(lobby_map_refused(s.lobby.lobby, "sorrel_mp_dock"), std::nullopt);
  s.lobby.lobby.members.pop_back();
  EXPECT_EQ(lobby_map_refused(s.lobby.lobby, "mp_custom_yard"), std::nullopt) << "alone, any map";
}

// A map the install lacks is neither chosen nor started: the lobby stays
// with the status line saying so, and an installed map still starts.
TEST(LobbyCommands, MissingMapsAreNeitherChosenNorStarted) {
  // The list is passed in, with row 1 marked as not installed, so the test does not depend on the
  // maps of the machine it runs on.
  const std::vector<dev::MapEntry> maps = {
      {"mp_drillyard", "Drill Yard", true}, {"mp_kettlerow", "Kettle Row", false}, {"mp_saltmarsh", "Saltmarsh", true}};
  UiRecords s = fresh();
  s.lobby.lobby.map = 0;
  lobby_choose_map(s.lobby.lobby, maps, 1);
  EXPECT_EQ(s.lobby.lobby.map, 0u);
  EXPECT_EQ(s.lobby.lobby.status_text, "Kettle Row is not installed: pick another map.");
  lobby_choose_map(s.lobby.lobby, maps, 2);
  EXPECT_EQ(s.lobby.lobby.map, 2u);
  EXPECT_EQ(s.lobby.lobby.status_text, "") << "a good choice takes the notice away";

  // A lobby left on a missing map (the default map of an install without it).
  s.lobby.lobby.map = 1;
  s.lobby.lobby.status_text.clear();
  // The notice was cleared just before, so the text checked below comes from the refused start and
  // not from the earlier choice.
  lobby_request_start(s.core, s.lobby.lobby, 0.0, maps);
  EXPECT_FALSE(s.lobby.lobby.start_requested);
  EXPECT_FALSE(take_private_match_settings(s.lobby.lobby));
  EXPECT_EQ(s.lobby.lobby.status_text, "Kettle Row is not installed: pick another map.");
  EXPECT_FALSE(s.core.pending_map) << "no map load is asked for";
  s.lobby.lobby.map = 2;
  // Offline there is no election, so the start is requested at once and the map's key, not its
  // title, becomes the pending map.
  lobby_request_start(s.core, s.lobby.lobby, 0.0, maps);
  EXPECT_TRUE(s.lobby.lobby.start_requested);
  EXPECT_EQ(s.core.pending_map, std::optional<std::string>("mp_saltmarsh"));
  EXPECT_EQ(s.lobby.lobby.status_text, "") << "the match starts: the notice does not stay through it and after";
  // Any other change to the lobby takes the notice away: the mode, the bots, the limits.
  for (const std::vector<std::string>& command : std::vector<std::vector<std::string>>{
           {"lobbyNext", "mode"}, {"lobbyMode", "1"}, {"lobbyAdd", "1"}, {"lobbyRemove", "1", "0"},
           {"lobbyNext", "time"}, {"lobbyPrev", "score"}, {"lobbyTeam"}}) {
    s.lobby.lobby.start_requested = false;
    // Choosing the missing map is refused again and brings the notice back, so each command starts
    // with a notice to remove.
    lobby_choose_map(s.lobby.lobby, maps, 1);
    ASSERT_EQ(s.lobby.lobby.status_text, "Kettle Row is not installed: pick another map.");
    lobby_ui_script(s, command);
    EXPECT_EQ(s.lobby.lobby.status_text, "") << command[0] << " left the map's notice";
  }
  // Other notices stay.
  s.lobby.lobby.start_requested = false;
  s.lobby.lobby.status_text = "Opening the lobby...";
  // A good choice removes only the missing map's notice; a status about something else must
  // survive it.
  lobby_choose_map(s.lobby.lobby, maps, 0);
  EXPECT_EQ(s.lobby.lobby.status_text, "Opening the lobby...");
}

TEST(LobbyStart, TakenOnceWithTheLobbysSettings) {
  UiRecords s = fresh();
  EXPECT_FALSE(take_private_match_settings(s.lobby.lobby));
  run(s, {"lobbyMode", "3"});
  run(s, {"lobbyNext", "difficulty"});
  run(s, {"lobbyAdd", "0"});
  run(s, {"lobbyAdd", "1"});
  run(s, {"lobbyAdd", "1"});
  run(s, {"lobbyStart"});
  auto config = take_private_match_settings(s.lobby.lobby);
  ASSERT_TRUE(config);
  EXPECT_EQ(config->friendly_bots.size(), 1u);
  EXPECT_EQ(config->enemy_bots.size(), 2u);
  // The config holds seconds: the lobby's 10 minutes become 600. The score limit is the value 4
  // itself, not a position in the list of limits.
  EXPECT_EQ(config->time_limit, 600.0f);
  EXPECT_EQ(config->score_limit, 4u);
  EXPECT_EQ(config->bot_skill, 0.7f);
  EXPECT_EQ(config->mode, 3);
  EXPECT_EQ(config->local_team, match::Team::Allies);
  // Taking the settings also clears the request, so a caller that polls starts the match once.
  EXPECT_FALSE(take_private_match_settings(s.lobby.lobby)) << "one start per request";

  // A guest starts with no bots of its own; connecting starts nothing.
  s.lobby.lobby.connecting = true;
  run(s, {"lobbyStart"});
  EXPECT_FALSE(take_private_match_settings(s.lobby.lobby));
  s.lobby.lobby.connecting = false;
  // The flag is set directly to reach the guest's path. The lobby still holds the three bots added
  // above, and the guest's config must leave them out.
  s.lobby.lobby.start_requested = true;
  s.lobby.lobby.in_lobby = true;
  s.lobby.lobby.own_peer = 2;
  auto guest = take_private_match_settings(s.lobby.lobby);
  ASSERT_TRUE(guest);
  EXPECT_TRUE(guest->friendly_bots.empty());
  EXPECT_TRUE(guest->enemy_bots.empty());
}

TEST(HostElection, WhoStartsAndHow) {
  struct Case {
    const char* name;
    bool in_lobby;
    std::uint16_t own_peer;
    std::vector<LobbyMember> members;
    bool election;
    bool start_as_host;
  };
  // The last two cases differ only in the friend's games. The host's final mask 0b100 is contained
  // in 0b101, so an election is held, but not in 0b001, so the host starts by itself.
  const std::vector<Case> cases = {
      {"offline", false, 0, {}, false, false},
      {"guest", true, 2, {{"H", 0, 0, 1, 0, 0, 0}, {"Me", 0, 0, 1, 2, 0, 0}}, false, false},
      {"host alone", true, 0, {{"Me", 0, 0, 1, 0, 0, 0}}, false, true},
      {"host with an equipped friend", true, 0, {{"Me", 0, 0, 0b101, 0, 0, 0b100}, {"F", 0, 0, 0b101, 3, 1, 0}}, true, false},
      {"a friend lacks Sorrel", true, 0, {{"Me", 0, 0, 0b101, 0, 0, 0b100}, {"F", 0, 0, 0b001, 3, 1, 0}}, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UiRecords s = fresh();
    s.lobby.lobby.in_lobby = c.in_lobby;
    s.lobby.lobby.own_peer = c.own_peer;
    s.lobby.lobby.members = c.members;
    lobby_request_start(s.core, s.lobby.lobby, 10.0);
    EXPECT_EQ(s.lobby.lobby.request_election, c.election);
    EXPECT_EQ(s.lobby.lobby.election_requested_at.has_value(), c.election);
    // An election and a start exclude each other: while the election runs the match is not
    // requested yet. start_as_host is set only for a host in a lobby that skips the election, not
    // offline and not for a guest.
    EXPECT_EQ(s.lobby.lobby.start_requested, !c.election);
    EXPECT_EQ(s.lobby.lobby.start_as_host, c.start_as_host);
    if (!c.election) {
      EXPECT_TRUE(s.core.pending_map) << "the lobby's map is to start";
    }
  }
}

TEST(HostElection, ResultsSwapPeersAndTimeoutsStartAsHost) {
  UiRecords s = fresh();
  s.lobby.lobby.in_lobby = true;
  s.lobby.lobby.members = {{"Me", 0, 0, 1, 0, 0, 0}, {"A", 0, 0, 1, 2, 0, 0}, {"B", 0, 0, 1, 3, 1, 0}};
  lobby_request_start(s.core, s.lobby.lobby, 1.0);
  ASSERT_TRUE(s.lobby.lobby.election_requested_at);
  // The first request's time must stay, or repeated clicks would keep pushing the timeout back.
  lobby_request_start(s.core, s.lobby.lobby, 2.0);
  EXPECT_EQ(*s.lobby.lobby.election_requested_at, 1.0) << "a second request while pending is ignored";
  // Filled so the check below can show that a change of host empties it.
  s.lobby.lobby.last_lobby_bytes = {1, 2};
  // Peer 0 is the host's number, so the elected member and the old host trade numbers: B goes from
  // 3 to 0 and this game from 0 to 3. A keeps its 2.
  lobby_host_elected(s.core, s.lobby.lobby, true, 3);
  EXPECT_EQ(s.lobby.lobby.members[0].peer, 3);
  EXPECT_EQ(s.lobby.lobby.members[1].peer, 2);
  EXPECT_EQ(s.lobby.lobby.members[2].peer, 0);
  EXPECT_EQ(s.lobby.lobby.own_peer, 3) << "this game is a guest now";
  EXPECT_TRUE(s.lobby.lobby.host_changed);
  EXPECT_TRUE(s.lobby.lobby.last_lobby_bytes.empty());
  EXPECT_FALSE(s.lobby.lobby.start_requested) << "the new host starts the match";
  EXPECT_FALSE(s.lobby.lobby.election_requested_at);

  UiRecords t = fresh();
  t.lobby.lobby.in_lobby = true;
  t.lobby.lobby.members = {{"Me", 0, 0, 1, 0, 0, 0}, {"A", 0, 0, 1, 2, 0, 0}};
  lobby_request_start(t.core, t.lobby.lobby, 100.0);
  // The limit is strict: 105 - 100 is exactly 5 and does not count, while 5.5 does.
  EXPECT_FALSE(lobby_election_timed_out(t.core, t.lobby.lobby, 105.0)) << "5 seconds are not yet more than 5";
  EXPECT_FALSE(t.lobby.lobby.start_requested);
  EXPECT_TRUE(lobby_election_timed_out(t.core, t.lobby.lobby, 105.5));
  // Without a result the old host falls back to starting the match itself and keeps peer 0.
  EXPECT_TRUE(t.lobby.lobby.start_requested);
  EXPECT_TRUE(t.lobby.lobby.start_as_host);
  EXPECT_EQ(t.lobby.lobby.own_peer, 0);
  // The first timeout ends the election, so a later call, however late, must not start the match
  // again.
  EXPECT_FALSE(lobby_election_timed_out(t.core, t.lobby.lobby, 200.0)) << "only once";
}

}  // namespace
}  // namespace ui::lobby
