#pragma once
// The campaign's process-wide flags that other features read (a campaign
// level is running, and its script has taken the player's weapons):
// CampaignFlags, in game/match_exit/process_wide.hpp.
#include "game/match_exit/process_wide.hpp"
