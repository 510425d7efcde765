#pragma once
// The sets ui publishes for other folders' systems to order themselves
// against: each holds the system it is named after (with the others its
// statement adds), and its comment names what that system writes which
// they read or write, and what it reads which they write.
#include <cstdint>

namespace ui {

enum class UiOrder : std::uint8_t {
  // frontend_menu_draw: writes eng::RenderAssets and reads eng::CursorRequest.
  FrontendMenuDraw,
};

}  // namespace ui

namespace ui::chat {

enum class ChatOrder : std::uint8_t {
  // chat_lines_update: reads ui::MenuCore.
  ChatLinesUpdate,
  // chat_swallow_input: writes eng::ButtonInput<eng::KeyCode>, eng::ButtonInput<eng::MouseButton>.
  ChatSwallowInput,
  // collect_chat_lines: writes ui::chat::ChatEchoes, ui::chat::ChatInput and reads
  // eng::Messages<bots::chat::ChatMessage>, eng::Messages<netplay::ChatLine>,
  // eng::Messages<ui::chat::ChatMessage>.
  CollectChatLines,
};

}  // namespace ui::chat

namespace ui::draw {

enum class DrawOrder : std::uint8_t {
  // draw_list_to_nodes: writes eng::Name, eng::Transform.
  DrawListToNodes,
};

}  // namespace ui::draw

namespace ui::frontend {

enum class FrontendOrder : std::uint8_t {
  // match_summary_system: writes the menus' records (ui/record_set.hpp), ui::frontend::MatchSummaryRecord.
  MatchSummarySystem,
};

}  // namespace ui::frontend

namespace ui::hud {

enum class HudOrder : std::uint8_t {
  // airstrike_map_click: shares no declared state with the systems ordered against it.
  AirstrikeMapClick,
  // crosshair_target_update: writes ui::hud::HudState.
  CrosshairTargetUpdate,
  // hud_ingame_ui_setup: writes ui::assets::ContentRecord.
  HudIngameUiSetup,
  // hud_update: shares no declared state with the systems ordered against it.
  HudUpdate,
};

}  // namespace ui::hud

namespace ui::hud::hints {


}  // namespace ui::hud::hints

namespace ui::ingame {

enum class IngameOrder : std::uint8_t {
  // ingame_menu_input: writes eng::CursorRequest.
  IngameMenuInput,
  // spawn_class_menu_open: writes eng::CursorRequest.
  SpawnClassMenuOpen,
  // team_switch_apply: writes eng::CursorRequest.
  TeamSwitchApply,
};

}  // namespace ui::ingame

namespace ui::laptop_screen {

enum class LaptopScreenOrder : std::uint8_t {
  // laptop_target_pick: shares no declared state with the systems ordered against it.
  LaptopTargetPick,
};

}  // namespace ui::laptop_screen

namespace ui::lobby_online {

enum class LobbyOnlineOrder : std::uint8_t {
  // online_lobby_system: writes the menus' records (ui/record_set.hpp).
  OnlineLobbySystem,
};

}  // namespace ui::lobby_online

namespace ui::mastery {

enum class MasteryOrder : std::uint8_t {
  // mastery_tracking_update: writes ui::StatsStore, ui::frontend::MatchSummaryRecord.
  MasteryTrackingUpdate,
};

}  // namespace ui::mastery

namespace ui::pad {

enum class PadOrder : std::uint8_t {
  // pad_prompt_parts: writes eng::InheritedVisibility, eng::Transform.
  PadPromptParts,
};

}  // namespace ui::pad

namespace ui::progression {

enum class ProgressionOrder : std::uint8_t {
  // reset_progress: reads ui::StatsStore.
  ResetProgress,
};

}  // namespace ui::progression

namespace ui::sound {


}  // namespace ui::sound

namespace ui::split_menus {

enum class SplitMenusOrder : std::uint8_t {
  // split_menu_system: writes eng::CursorRequest.
  SplitMenuSystem,
};

}  // namespace ui::split_menus
