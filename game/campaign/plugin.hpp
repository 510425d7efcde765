#pragma once
// The campaign's plugin: the start switch TARNWICK_CAMPAIGN and every
// campaign system with its schedule, order and run condition.
#include "engine/core/app.hpp"

namespace campaign {

// The set of the campaign's per-frame script systems.
enum class CampaignSet : std::uint8_t { Ticked };

struct CampaignPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace campaign
