#pragma once
// The mark the bots put on a bot that sees through night vision; the laser
// sights read it to show that bot's laser in its night-vision mode.

namespace laser {

// Component: the bot looks through night vision.
struct BotNightVision {};

}  // namespace laser
