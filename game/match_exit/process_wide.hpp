#pragma once
// The match features' process-wide flags. Each is one value for the whole
// program by the game's own definition, written by one feature and read by
// others (several by the UI and the HUD); the rest of their state is ECS data.
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

namespace hq {
// The headquarters hub runs; the prompts, menus, pad hints and own body follow it.
std::atomic<bool>& hub_active();
// One-shot latch of the hub's use key, taken with an exchange.
std::atomic<bool>& hub_use_pressed();
// The station the hub's player stands at (-1 none), for the HUD's labels.
std::atomic<std::int32_t>& hub_station_at();
// Stops added to the camera exposure while the hub runs, eased by the hub.
std::atomic<float>& hub_exposure_offset();
}  // namespace hq

namespace hq::reveal {
// The supply drop's reveal: its phase (0 none, 1 rising, 2 landed,
// 3 revealing, 4 revealed, 5 sinking), how far the open key has been held
// (0 to 1) and its clock, written by the reveal and read by the HUD.
std::atomic<std::uint32_t>& reveal_phase();
std::atomic<float>& reveal_hold_progress();
std::atomic<float>& reveal_time();
}  // namespace hq::reveal

namespace killcam {
// The round-end mark: posts the engine time of a round end (search and
// destroy and sabotage on the host, the host's round-over message on a
// guest); the final killcam takes it on its next update.
void request_final_killcam(float round_end_time);
}  // namespace killcam

namespace campaign {
// A campaign level is running, and its script has taken the player's weapons.
struct CampaignFlags {
  bool level_running = false;
  bool weapons_taken = false;
};
CampaignFlags campaign_flags();
void set_campaign_flags(CampaignFlags flags);
// A mission is loaded; the level scripts hid the gun in hand, linked the
// player to a moving entity, hid the ammo counter or the match HUD. Written
// by the campaign's systems and script commands, read by the campaign's
// own systems, the in-match menus and the HUD.
bool campaign_active_flag();
void set_campaign_active(bool on);
bool campaign_gun_hidden();
void set_campaign_gun_hidden(bool on);
bool campaign_player_linked();
void set_campaign_player_linked(bool on);
bool campaign_ammo_counter_hidden();
void set_campaign_ammo_counter_hidden(bool on);
bool hud_hidden_by_script();
void set_hud_hidden_by_script(bool on);
// The current mission's title, read by the front-end screens.
std::optional<std::string> campaign_title();
void set_campaign_title(std::optional<std::string> title);
}  // namespace campaign

namespace bots {
// Raised (stored true) by the map editor when the placed objects changed;
// taken (swapped to false) by the bots' navigation reset.
std::atomic<bool>& layout_changed();
}  // namespace bots
