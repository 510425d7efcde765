#pragma once
// The mark the bots put on a bot that sees through night vision; the laser
// sights read it to show that bot's laser in its night-vision mode.

namespace bots {

// Component: the bot looks through night vision.
struct BotNightVision {};

}  // namespace bots
