#pragma once
// What a running campaign level tells the rest of the game, as data of the
// match's world: whether a level runs (world::CampaignLevelRunning, which the
// map load reads too), what the level's scripts did to the player
// (CampaignFlags) and the mission's title (the running Campaign's, in
// campaign.hpp). The readers take them from the world they run in, so two
// apps in one process (a host and a guest, two tests) keep their own.
#include "engine/core/world.hpp"

namespace campaign {

// Resource: what the running level's scripts did to the player. The level
// scripts' commands write it (the weapons taken away, a manned turret, a
// link to a moving entity, the script's HUD settings), the mission start
// hides the gun of a mission that gives none, and the level's end puts
// everything back. Inserted by the campaign's plugin; readers take a world
// without it (an app without the campaign) as all false.
struct CampaignFlags {
  // The script has taken the player's weapons (cleared when the level ends).
  bool weapons_taken = false;
  // The gun in hand is hidden.
  bool gun_hidden = false;
  // The player is linked to a moving entity, which holds him still.
  bool player_linked = false;
  // The script hid the match HUD's compass with the ammo counter.
  bool hud_hidden = false;
  friend bool operator==(const CampaignFlags&, const CampaignFlags&) = default;
};

// The world's flags; all false in a world without them.
CampaignFlags campaign_flags(const eng::World& world);
// Sets one of the flags, making the resource when needed and leaving it
// unchanged (and unmarked) when it already holds the value.
void set_campaign_flag(eng::World& world, bool CampaignFlags::*flag, bool on);

// Run condition: a campaign level runs (world::CampaignLevelRunning); false
// in a world without it.
bool campaign_active(const eng::World& world);
// The mark the mission start and end write: world::CampaignLevelRunning,
// and the script's taken weapons cleared once the level ends.
void set_campaign_active(eng::World& world, bool on);

}  // namespace campaign
