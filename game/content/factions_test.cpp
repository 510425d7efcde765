/*
 * Builds zones that hold nothing but named models and checks the factions read from them, then the
 * flag model for each owner with dressed, default and null factions.
 */
#include "game/content/factions.hpp"

#include <gtest/gtest.h>

namespace content {
namespace {

// The names are all that faction detection reads, so the models stay otherwise empty.
drelk::Zone with_models(std::vector<std::string> names) {
  drelk::Zone z;
  for (auto& n : names) {
    drelk::XModelAsset m;
    m.name = std::move(n);
    z.assets.push_back({3, m});
  }
  return z;
}

TEST(TeamFactions, FromTheMapZonesBodyModels) {
  struct Case {
    std::vector<std::string> models;
    std::string_view allies, allies_prefix, axis, axis_key;
  };
  // Each side is decided alone: a British mark leaves the axis Arab, and a Russian one leaves the
  // allies American. The last row shows that an upper-case prefix does not count.
  const Case cases[] = {
      {{}, "american", "US", "arab", "opfor"},
      {{"body_mp_sas_dez_assault", "body_mp_arab_a"}, "british", "UK", "arab", "opfor"},
      {{"body_mp_usmc_cqb", "body_mp_opforce_spetsnaz_x"}, "american", "US", "russian", "soviet"},
      {{"body_mp_russian_b", "head_dez"}, "american", "US", "russian", "soviet"},  // "dez" outside a body name
      {{"BODY_MP_dez"}, "american", "US", "arab", "opfor"},
  };
  for (const auto& c : cases) {
    auto f = team_factions_of_zone(with_models(c.models));
    EXPECT_EQ(f.allies_name, c.allies);
    EXPECT_EQ(f.allies_prefix, c.allies_prefix);
    EXPECT_EQ(f.axis_name, c.axis);
    EXPECT_EQ(f.axis_key, c.axis_key);
  }
  // A record without zones gives the defaults instead of reaching for zone 0, which would panic.
  EXPECT_EQ(team_factions(Content{}), TeamFactions{});
}

TEST(TeamFactions, FlagModels) {
  const TeamFactions plain;
  const TeamFactions dressed = team_factions_of_zone(with_models({"body_mp_dez_a", "body_mp_spetsnaz_b"}));
  EXPECT_EQ(dom_flag_model(2, &dressed), "prop_flag_neutral");
  EXPECT_EQ(dom_flag_model(0, &dressed), "prop_flag_brit");
  EXPECT_EQ(dom_flag_model(1, &dressed), "prop_flag_russian");
  EXPECT_EQ(dom_flag_model(0, &plain), "prop_flag_american");
  EXPECT_EQ(dom_flag_model(1, &plain), "prop_flag_opfor");
  EXPECT_EQ(dom_flag_model(0, nullptr), "prop_flag_american");
  EXPECT_EQ(dom_flag_model(1, nullptr), "prop_flag_opfor");
}

}  // namespace
}  // namespace content
