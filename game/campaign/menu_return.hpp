#pragma once
// Present (a resource) when a campaign mission was left from its end screen:
// the front end then opens on the campaign's own menu, not on the lobby.
namespace campaign {

struct ReturnToCampaignMenu {};

}  // namespace campaign
