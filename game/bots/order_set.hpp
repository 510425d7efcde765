#pragma once
// The sets bots publishes for other folders' systems to order themselves
// against: each holds the system it is named after (with the others its
// statement adds), and its comment names what that system writes which
// they read or write, and what it reads which they write.
#include <cstdint>

namespace bots {

enum class BotsOrder : std::uint8_t {
  // bots_issue_pawn_class: writes match::UseObjective and reads content::Content, eng::Transform.
  BotsIssuePawnClass,
  // sim_shot_report: shares no declared state with the systems ordered against it.
  SimShotReport,
};

}  // namespace bots

namespace bots::chat {

enum class ChatOrder : std::uint8_t {
  // bot_chatter: shares no declared state with the systems ordered against it.
  BotChatter,
};

}  // namespace bots::chat

namespace bots::tactical {

enum class TacticalOrder : std::uint8_t {
  // tactical_build_system: writes bots::nav::NavGraph, bots::tactical::TacticalMap, eng::TaskPools.
  TacticalBuildSystem,
};

}  // namespace bots::tactical
