#pragma once
// The match features' process-wide flags. Each is one value for the whole
// program by the game's own definition, written by one feature and read by
// others (several by the UI and the HUD); the rest of their state is ECS data.
#include <cstdint>
#include <optional>
#include <string>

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
