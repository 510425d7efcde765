#pragma once
// The match chat: a panel at the left edge showing the last six lines said
// by players and bots (a status tag, the sender's name in a team colour and
// the text), fading out eight seconds after they arrived and shown again
// while the player types; T opens a line to everybody, Y one to the own side,
// Enter sends it and Escape drops it. While the line is open the game sees
// no keyboard or mouse buttons. Lines that came over the network are outside
// input: they are cut to length and their control characters dropped before
// they are kept, and they are only ever shown as text.
#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/guarded.hpp"
#include "engine/core/app.hpp"
#include "engine/core/entity.hpp"

namespace eng {
class World;
}

namespace ui::chat {

inline constexpr std::size_t kLogLines = 50;
inline constexpr std::size_t kPanelRows = 6;
inline constexpr std::size_t kMaxChars = 120;
inline constexpr std::size_t kMaxNameChars = 32;
inline constexpr std::uint8_t kNoTeam = 2;

// One line said by someone (a message).
struct ChatMessage {
  std::string name;
  std::string text;
  eng::Entity sender = eng::Entity::null();
  bool team_only = false;
  bool dead = false;
  std::uint8_t team = kNoTeam;  // 0 or 1, 2 for none
  friend bool operator==(const ChatMessage&, const ChatMessage&) = default;
};

struct ChatLine {
  ChatMessage message;
  float time = 0;  // when it entered the log
};

// The last lines, oldest first, at most 50.
struct ChatLog {
  std::vector<ChatLine> lines;
};

// The line being typed: absent while the player is not typing.
struct ChatInput {
  bool team = false;
  std::optional<std::string> text;
};

// Panel nodes.
struct ChatRoot {};
struct Row {
  std::uint64_t index = 0;
  std::uint8_t kind = 0;  // 0 tag, 1 name, 2 text
};
struct InputRow {};
struct InputText {};

// Lines the local player sent whose copy on the bots' stream has not come by yet.
using EchoList = std::vector<std::pair<std::string, std::string>>;
// Resource: the pending echoes, added by the sends and taken by the lines' collection.
struct ChatEchoes {
  EchoList pending;
};
// The input line is open (ChatInput holds a line); the input suspension follows it.
bool chat_line_open(const eng::World& world);
// The bots' chatter switch (TARNWICK_CHAT) is bots::chat::ChatSwitch: game/bots/chat.hpp.

// Drops the first pending entry equal to (name, text) and answers false (the
// message is the player's own echo); true when there is none.
bool take_pending_echo(EchoList& list, std::string_view name, std::string_view text);
// Whether a line reaches this player's log: team lines of a side only reach that side.
bool chat_line_admitted(bool team_only, std::uint8_t team, std::uint8_t local_team);
// Appends, keeping the newest 50.
void chat_log_push(ChatLog& log, ChatLine line);
// The lines the panel shows: up to six, the recent ones (or all while
// typing), oldest first.
std::vector<const ChatLine*> chat_visible_lines(const ChatLog& log, bool typing, float now);
// A shown line's opacity: full for 6.5 s, fading to 0 at 8 s; full while typing.
float chat_line_alpha(float time, float now, bool typing);
// "[DEAD]", "[TEAM]", "[DEAD] [TEAM]" or empty.
std::string chat_tag(bool dead, bool team_only);
// The sender's name colour (0..255 sRGB).
std::array<float, 3> chat_name_colour(std::uint8_t team, std::uint8_t local_team);
// The input row: "[TEAM]" or "[ALL]", two blanks, the text and a cursor mark.
std::string chat_input_row_text(bool team, std::string_view text);
// Text from outside: invalid UTF-8 replaced, control characters dropped, at
// most `max_chars` characters.
std::string chat_clean(std::string_view text, std::size_t max_chars);

// One key event of the open input line.
struct ChatKey {
  enum class Kind : std::uint8_t { Text, Backspace, Enter, Escape };
  Kind kind = Kind::Text;
  std::string text;  // for Text
};
enum class ChatEnd : std::uint8_t { None, Send, Drop };
// Edits the open line with a frame's events: Backspace drops the last
// character, text is appended without control characters up to 120
// characters, and the last Enter or Escape decides how the line ends.
ChatEnd chat_edit(std::string& text, std::span<const ChatKey> keys);

// The one local player's pawn as a sender of lines; none unless there is
// exactly one local player.
struct LocalSender {
  eng::Entity pawn;
  std::string name;
  std::uint8_t team = 0;
  bool dead = false;
};
std::optional<LocalSender> local_sender(const eng::World& world);
// Sends a typed line: the pending echo, the bots' stream, the network and the local log.
void send_line(eng::World& world, const LocalSender& me, std::string text, bool team_only);

void chat_reset(eng::World& world);
void spawn_chat_panel(eng::World& world);
void collect_chat_lines(eng::World& world);
void chat_input(eng::World& world);
void chat_lines_update(eng::World& world);
void chat_swallow_input(eng::World& world);

// Adds the chat's message, resources and systems (called by the UI plugin's build).
void ui_chat_register(eng::App& app);

}  // namespace ui::chat
