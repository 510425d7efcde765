#pragma once
// The match layer's process-wide values, each with the reason it is not ECS
// data.
//
// Whether a campaign level runs, what its scripts did to the player (the
// weapons taken, the gun hidden, the player linked, the HUD hidden) and the
// mission's title are data of the match's world: world::CampaignLevelRunning,
// campaign::CampaignFlags and the running campaign::Campaign's title
// (game/campaign/campaign_flags.hpp, game/campaign/campaign.hpp).
//
// A thread hand-off: the level zone the campaign's loading movie reads ahead
// on its own thread, taken by the map load (game/campaign/loading.cpp).
//
// Not yet ECS data (written by one system, read by others): the campaign's
// screen blur and shell shock (game/campaign/shock.hpp), its objective marker
// (game/campaign/hud.cpp), the aiming driver's held trigger
// (game/campaign/devdrive.hpp) and the level scripts' vision file
// (game/vision/script_vision.hpp).
