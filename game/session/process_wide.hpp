#pragma once
// The match features' process-wide flags. Each is one value for the whole
// program by the game's own definition, written by one feature and read by
// others (several by the UI and the HUD); the rest of their state is ECS data.
#include <atomic>
#include <cstdint>

namespace settle {
// The gate is closed (the fresh world is held back until it settled); how
// far settling has come (0 to 1); the render pipelines still compiling and
// the render frames in a row without a new one (written by the render side).
std::atomic<bool>& settling();
std::atomic<float>& settle_progress();
std::atomic<std::uint32_t>& pipelines_compiling();
std::atomic<std::uint32_t>& pipeline_quiet_frames();
}  // namespace settle

namespace hq {
// The headquarters hub runs; the prompts, menus, pad hints and own body follow it.
std::atomic<bool>& hub_active();
// One-shot latch of the hub's use key, taken with an exchange.
std::atomic<bool>& hub_use_pressed();
}  // namespace hq

namespace campaign {
// A campaign level is running, and its script has taken the player's weapons.
struct CampaignFlags {
  bool level_running = false;
  bool weapons_taken = false;
};
CampaignFlags campaign_flags();
void set_campaign_flags(CampaignFlags flags);
}  // namespace campaign

namespace bots {
// Raised (stored true) by the map editor when the placed objects changed;
// taken (swapped to false) by the bots' navigation reset.
std::atomic<bool>& layout_changed();
}  // namespace bots

namespace killstreaks::prewarm {
// Raised from entering a match until the kill streaks' prewarm is done (or
// gave up); the settle gate waits for it.
std::atomic<bool>& prewarm_running();
}  // namespace killstreaks::prewarm

namespace ui::chat {
// Set while the chat's input line is open; the input suspension follows it.
std::atomic<bool>& chat_open();
}  // namespace ui::chat

namespace look_editor {
// The flags the look editor drives. The hold flag is the tuning store's
// stock-look flag: while set, tune_get skips the look layer.
std::atomic<bool>& look_hold();
std::atomic<bool>& look_hold_button();
std::atomic<bool>& look_water_found();
}  // namespace look_editor
