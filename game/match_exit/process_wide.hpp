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
// So are the scripts' screen blur and shell shock (campaign::ScreenShock,
// game/campaign/shock.hpp), the current objective's point the match HUD marks
// (campaign::hud::ObjectiveMarker, game/campaign/hud.hpp) and the vision file
// the scripts asked for (vision::ScriptVisionRequest,
// game/vision/script_vision.hpp): resources their plugins insert, which the
// script commands write in the world they run in. The aiming driver's hold on
// the trigger is a component of the player it drives
// (campaign::devdrive::HeldTrigger, game/campaign/devdrive.hpp).
//
// A thread hand-off: the level zone the campaign's loading movie reads ahead
// on its own thread, taken by the map load (game/campaign/loading.cpp).
//
// The kill streaks' key labels are the app's killstreaks::KeyLabels, and the
// streaks each player chose are their Killstreak component's; the HUD reads
// both from the app it paints.
//
// Counters, which only hand out numbers or add up work for a report:
// - bots/record.cpp: the serial in the names of the recording's temporary
//   files (atomic), unique in the program so two apps never write one file.
// - bots/nav.cpp: the navigation graphs' generations (atomic); a generation
//   unique in the program is unique in each app, and a search started on an
//   older graph sees the change.
// - bots/nav_path.cpp: the nodes the route searches expanded (atomic), added
//   up for the bots' timing report and emptied by it; no system decides
//   anything on it.
//
// A thread hand-off: the cover animations (cover/anims.cpp), read from the
// common zone on the io pool once (a latch, lowered when the zones are
// forgotten) and handed to the readers under a lock; the install's common
// zone is the same for every app.
//
// Not yet ECS data: the name of the friendly soldier under the crosshair
// (game/campaign/friends.cpp), written by the campaign and read by the match
// HUD; and a cache, the localized texts of the loaded zones, built once per
// zone list (campaign::hud::zone_localize, game/campaign/hud.cpp).
