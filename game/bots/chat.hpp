#pragma once
// Bot chat: bots taunt after kills, complain when killed, call out streaks,
// grumble when their team is far behind and say "gg" at the end. Lines are
// built from templates to look typed (casual names, fillers, endings, lower
// case, stretched words, the odd typing error), never repeat within a match,
// wait a reaction and typing delay, and leave through a shared allowance.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/app.hpp"
#include "engine/core/entity.hpp"
#include "engine/core/world.hpp"

namespace bots {
class BotRng;
}

namespace bots::chat {

enum class ChatCategory : std::uint8_t {
  Taunt,
  Complaint,
  Nemesis,
  SpawnKilled,
  Streak,
  Remarkable,
  TeamLosing,
  WinGg,
  LoseGg,
  Reply,
};

struct PendingLine {
  std::string text;
  eng::Entity speaker;
  std::optional<eng::Entity> target;
  float due = 0.0f;
  ChatCategory category = ChatCategory::Taunt;
};

struct PairHash {
  std::size_t operator()(const std::pair<eng::Entity, eng::Entity>& p) const noexcept {
    return std::hash<std::uint64_t>{}(p.first.to_bits() * 0x9E3779B97F4A7C15ull ^ p.second.to_bits());
  }
};

// Resource: the bot chat state of one match.
struct Chatter {
  std::vector<PendingLine> queue;
  std::unordered_set<std::string> used_lines;
  std::unordered_map<std::pair<eng::Entity, eng::Entity>, std::uint32_t, PairHash> kill_counts;  // (victim, killer)
  std::unordered_map<eng::Entity, std::pair<float, glm::vec3>> spawns;
  std::unordered_map<eng::Entity, std::uint32_t> announced_streaks;
  float tokens = 0.0f;
  float last_refill = 0.0f;
  float last_sent = 0.0f;
  float last_team_complaint = 0.0f;
  bool farewell_done = false;
};
Chatter chatter_default();

struct ChatFill {
  std::string killer, victim, weapon, map;
  std::uint32_t n = 0;
};

// Message: one sent line.
struct ChatMessage {
  std::string name;
  std::string text;
  std::uint8_t team = 0;
  bool team_only = false;
};

struct ChatLogEntry {
  std::string name;
  std::string text;
  float time = 0.0f;
  std::uint8_t team = 0;
  bool team_only = false;
};
// Resource: the last 50 lines, oldest first.
struct ChatLog {
  std::vector<ChatLogEntry> entries;
};
inline constexpr std::size_t kChatLogSize = 50;

// The templates of a category, in their stored order.
const std::vector<std::string_view>& chat_templates(ChatCategory category);

// The shortened form of a player name used in chat.
std::string chat_casual_name(std::string_view name, BotRng& rng);

// Builds one line and appends it to the queue, or drops the request.
void chat_queue_line(Chatter& chatter, float now, eng::Entity speaker, std::optional<eng::Entity> target,
                     ChatCategory category, const ChatFill& fill, BotRng& rng);

// How talkative a bot is: none without a persona (`source` null); from the
// source's hash and the deaths in a row otherwise.
float chattiness(const std::string* persona_source, std::uint32_t deaths_in_a_row);

// The chat's map text: the key without leading "mp_", underscores as blanks;
// "this map" without a key.
std::string chat_map_text(std::string_view key);
// A map's display name: its title in the known maps, else the key without leading "mp_".
std::string map_display_name(std::string_view key);

// The allowance after a refill at `now`.
void chat_refill(Chatter& chatter, float now);

void bot_chatter(eng::World& world);
void chat_send(eng::World& world);
void chat_log_record(eng::World& world);

// Resource: the bots chat in this app, TARNWICK_CHAT not exactly "0" when
// chat_register ran, so that each app has its own.
struct ChatSwitch {
  bool on = true;
};

// Adds the switch, the message type, the resources and the three systems (the
// bots plugin calls it).
void chat_register(eng::App& app);

}  // namespace bots::chat
