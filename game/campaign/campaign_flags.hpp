#pragma once
// The campaign's process-wide flags that other features read: a campaign
// level is running, and its script has taken the player's weapons.
namespace campaign {

struct CampaignFlags {
  bool level_running = false;
  bool weapons_taken = false;
};
CampaignFlags campaign_flags();
void set_campaign_flags(CampaignFlags flags);

}  // namespace campaign
