/*
 * Checks the order of authority over the switches: an override for live hands, then the
 * environment variable, then the settings, then all on. The cases change real variables of the
 * test process, so each test holds a CleanSwitches that unsets them on the way out. Settings cases
 * go through record_of, which takes raw texts through the same typed read that
 * first_person_options_apply depends on.
 */
#include "game/first_person/options.hpp"

#include <array>
#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "game/first_person/live_hands/live_hands.hpp"

namespace first_person {
namespace {

struct SwitchName {
  Switch s;
  const char* var;
};
// The full variable names are spelled out here rather than built from the switch, so a wrong
// prefix or a wrong order in the name table fails the tests.
constexpr SwitchName kSwitches[] = {{Switch::Body, "TARNWICK_FP_BODY"},
                                    {Switch::Lighting, "TARNWICK_FP_LIGHTING"},
                                    {Switch::Sway, "TARNWICK_FP_SWAY"},
                                    {Switch::Bob, "TARNWICK_FP_BOB"},
                                    {Switch::Hands, "TARNWICK_FP_HANDS"}};

// A null value removes the variable, which is a different case from setting it to the empty
// string: unset falls back to the default, empty counts as on.
void set_var(const char* var, const char* value) {
  if (value) setenv(var, value, 1);
  else unsetenv(var);
}

// Puts every variable away, whatever a case left.
struct CleanSwitches {
  // Runs at the end of the test's scope even when a fatal assertion returns early, so no variable
  // reaches the next test.
  ~CleanSwitches() {
    for (const SwitchName& n : kSwitches) unsetenv(n.var);
  }
};

TEST(FirstPersonSwitches, EachVariableOverridesItsDefaultAtEveryRead) {
  CleanSwitches clean;
  SwitchDefaults d;
  struct Case {
    const char* value;  // nullptr: unset
    bool default_on, want;
  };
  const Case cases[] = {
      {nullptr, true, true}, {nullptr, false, false},  // unset: the settings decide
      {"0", true, false},    {"0", false, false},      // exactly "0": off
      {"1", false, true},    {"1", true, true},        //
      {"", false, true},     {"off", false, true},     // any other text is on
      {"00", false, true},   {" 0", false, true},      //
      {"\xff", false, false}, {"\xff", true, true},    // not valid text: the default
  };
  // The same process sees each new value, so every case also proves the
  // variable is read again at each use rather than once.
  for (const SwitchName& n : kSwitches) {
    for (const Case& c : cases) {
      // The default is written before each check because the expected result depends on both: an
      // unset variable gives back whichever default the row names.
      set_switch_default(d, n.s, c.default_on);
      set_var(n.var, c.value);
      EXPECT_EQ(fp_switch(&d, n.s), c.want) << n.var << "=" << (c.value ? c.value : "(unset)") << " default "
                                            << c.default_on;
    }
    // One switch's variable leaves the others at their defaults.
    setenv(n.var, "0", 1);
    for (const SwitchName& other : kSwitches) {
      if (other.s == n.s) continue;
      // Set explicitly so the check does not lean on whatever default the last row above left
      // behind.
      set_switch_default(d, other.s, true);
      EXPECT_TRUE(fp_switch(&d, other.s)) << n.var << " reached " << other.var;
    }
    // Must be gone before the next switch's turn, since this one is then among the others that are
    // expected to be on.
    unsetenv(n.var);
  }
}

// A settings record holding these texts of cg_fullbody, cg_vmlighting,
// cg_weaponsway, cg_bobstyle and cg_livehands (none: missing), its typed
// fields read from them.
settings::Settings record_of(std::array<std::optional<std::string_view>, 5> texts) {
  static constexpr std::string_view kKeys[] = {"cg_fullbody", "cg_vmlighting", "cg_weaponsway", "cg_bobstyle",
                                               "cg_livehands"};
  settings::Settings record;
  for (std::size_t i = 0; i < texts.size(); ++i)
    if (texts[i]) record.values[std::string(kKeys[i])] = std::string(*texts[i]);
  // Fills the typed fields from the texts. Without it the texts would sit in values unseen,
  // because first_person_options_apply reads just the typed fields.
  settings::read_typed(record);
  return record;
}

TEST(FirstPersonSwitches, SettingsGiveTheDefaults) {
  CleanSwitches clean;
  SwitchDefaults d;
  for (const SwitchName& n : kSwitches) EXPECT_TRUE(switch_default(d, n.s)) << n.var << ": all on before any settings";
  struct Case {
    std::optional<std::string_view> value;
    // The two rules part on the same text: a missing, empty, "0" or "off" value turns the first
    // group off but leaves the second on, and only the exact lower-case "classic" turns the second
    // off.
    bool enabled_rule, classic_rule;  // cg_fullbody/weaponsway/livehands, cg_vmlighting/bobstyle
  };
  const Case cases[] = {
      {std::nullopt, false, true}, {"", false, true},       {"0", false, true},      {"off", false, true},
      {"1", true, true},           {"classic", true, false}, {"Classic", true, true}, {"modern", true, true},
  };
  for (const Case& c : cases) {
    // One text goes to all five keys at once, so each row tests both rules together.
    first_person_options_apply(d, record_of({c.value, c.value, c.value, c.value, c.value}));
    const std::string label(c.value.value_or("(missing)"));
    EXPECT_EQ(switch_default(d, Switch::Body), c.enabled_rule) << label;
    EXPECT_EQ(switch_default(d, Switch::Lighting), c.classic_rule) << label;
    EXPECT_EQ(switch_default(d, Switch::Sway), c.enabled_rule) << label;
    EXPECT_EQ(switch_default(d, Switch::Bob), c.classic_rule) << label;
    EXPECT_EQ(switch_default(d, Switch::Hands), c.enabled_rule) << label;
  }
  // The variable wins over the setting either way.
  first_person_options_apply(d, record_of({"1", "modern", "1", "modern", "1"}));
  // The setting says on and the variable says off; the second half reverses both, so neither
  // result can come from the setting.
  setenv("TARNWICK_FP_SWAY", "0", 1);
  EXPECT_FALSE(fp_switch(&d, Switch::Sway));
  first_person_options_apply(d, record_of({"0", "classic", "0", "classic", "0"}));
  setenv("TARNWICK_FP_SWAY", "yes", 1);
  EXPECT_TRUE(fp_switch(&d, Switch::Sway));
}

TEST(FirstPersonSwitches, HandsVariableReachesLiveHandsUnlessOverridden) {
  CleanSwitches clean;
  SwitchDefaults d;
  struct Case {
    const char* value;
    // Each row must hold a text, because the failure message dereferences it.
    std::optional<std::string_view> setting;
    // In these rows 0 leaves the decision to the variable and then the setting, 1 forces the hands
    // off and 2 forces them on. The last row shows it: variable and setting both say "0", yet 2
    // gives true.
    int override_value;
    bool want;
  };
  const Case cases[] = {
      {nullptr, "1", 0, true}, {nullptr, "0", 0, false}, {"0", "1", 0, false},
      {"1", "0", 0, true},     {"x", "0", 0, true},      {"1", "1", 1, false},
      {"0", "0", 2, true},
  };
  for (const Case& c : cases) {
    first_person_options_apply(d, record_of({"1", "1", "1", "1", c.setting}));
    set_var("TARNWICK_FP_HANDS", c.value);
    const live_hands::LiveHandsOverride held{c.override_value};
    EXPECT_EQ(live_hands::live_hands_enabled(&held, &d), c.want)
        << (c.value ? c.value : "(unset)") << " setting " << *c.setting << " override " << c.override_value;
  }
}

}  // namespace
}  // namespace first_person
