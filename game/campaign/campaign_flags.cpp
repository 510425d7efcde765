/*
 * Reads and writes the campaign's marks in the world, with a missing resource read as false.
 */
#include "game/campaign/campaign_flags.hpp"

#include "game/world/load_data.hpp"

namespace campaign {

CampaignFlags campaign_flags(const eng::World& world) {
  const auto* flags = world.try_resource<CampaignFlags>();
  return flags ? *flags : CampaignFlags{};
}

void set_campaign_flag(eng::World& world, bool CampaignFlags::*flag, bool on) {
  // Compared before the mutable access, so writing the same value does not mark the resource as
  // changed.
  if (world.init_resource<CampaignFlags>().*flag != on) world.resource_mut<CampaignFlags>().*flag = on;
}

bool campaign_active(const eng::World& world) {
  const auto* running = world.try_resource<world::CampaignLevelRunning>();
  return running && running->on;
}

void set_campaign_active(eng::World& world, bool on) {
  if (world.init_resource<world::CampaignLevelRunning>().on != on) world.resource_mut<world::CampaignLevelRunning>().on = on;
  // Ending a level gives the weapons back; the other flags stay as they are.
  if (!on) set_campaign_flag(world, &CampaignFlags::weapons_taken, false);
}

}  // namespace campaign
