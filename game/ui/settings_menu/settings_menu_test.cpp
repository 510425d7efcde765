/*
 * Checks the settings table, the items built from it, stepping and the tie between the preset and
 * the quality settings. Most step cases follow one path: a fresh state, a stored starting value, a
 * row built from the table, one step, then the stored text is compared. Because the rows come from
 * the real table, a change to its ranges, options or presets can change the results expected here.
 */
#include "drelk/generic/menu.hpp"
#include "game/ui/settings_menu/settings_menu.hpp"

#include <gtest/gtest.h>

#include <set>

#include "base/number.hpp"
#include "game/ui/ui.hpp"
#include "game/ui/state_ops.hpp"

namespace ui::settings_menu {
namespace {

// Each call builds a separate state with default settings, so values written in one case do not
// reach the next.
UiRecords fresh() { return ui_records_new(nullptr, default_setting_pages(), StatsStore{}); }

// The item a settings page shows for a table entry.
Item row_for(std::string_view key) {
  const settings::SettingEntry* entry = settings::setting_name_table_find(key);
  EXPECT_TRUE(entry) << key;
  Item item;
  // A missing key fails the test but still returns a blank item, so the caller goes on without
  // following a null pointer. The 100 is the highlight number that the built row's hover action
  // must contain.
  if (entry) settings_item_build(item, *entry, 100);
  return item;
}

TEST(SettingsTable, PagesEntriesAndLookups) {
  const auto pages = settings::settings_pages();
  // The page count here and the entry count below are fixed, so adding or removing a page or
  // setting means updating them.
  ASSERT_EQ(pages.size(), 10u);
  std::size_t entries = 0;
  std::set<std::string_view> keys;
  for (const auto& page : pages)
    for (const auto& e : page.entries) {
      ++entries;
      // `insert` reports false in `second` for a key already present. Keys must be unique because
      // a row finds its entry again by key alone.
      EXPECT_TRUE(keys.insert(settings::entry_setting_key(e)).second) << "twice: " << settings::entry_setting_key(e);
      EXPECT_FALSE(e.label.empty());
      EXPECT_FALSE(e.help.empty());
      if (e.kind == settings::EntryKind::Choice) {
        bool found = false;
        // A default missing from the options would be treated as the first option when stepped, so
        // the first press would move from the wrong place.
        for (const auto& o : e.options) found = found || o.value == e.default_text;
        EXPECT_TRUE(found) << "default not among the options: " << e.key;
      }
      if (e.kind == settings::EntryKind::Slider) {
        // `settings_item_build` replaces an unreadable default with the minimum without a word, so
        // such an entry has to be caught here.
        auto v = base::parse_f32(e.default_text);
        ASSERT_TRUE(v) << e.key;
        EXPECT_TRUE(*v >= e.min && *v <= e.max) << e.key;
      }
    }
  EXPECT_EQ(entries, 101u);

  // The lookup ignores case but returns the key as the table spells it.
  const auto* preset = settings::setting_name_table_find("R_PRESET");
  ASSERT_TRUE(preset);
  EXPECT_EQ(preset->key, "r_preset");
  const auto* forward = settings::setting_name_table_find("bind_forward");
  ASSERT_TRUE(forward);
  EXPECT_EQ(forward->label, "Forward");
  EXPECT_FALSE(settings::setting_name_table_find("bind_leanleft")) << "no page shows leaning";
  // Only whole names match: a known key with one more character finds nothing.
  EXPECT_FALSE(settings::setting_name_table_find("r_preset2"));
  EXPECT_EQ(settings::bind_action_default(8), "KeyQ");
  EXPECT_STREQ(settings::page_of_entry(forward)->id.data(), "options_move");
  EXPECT_TRUE(settings::is_controls_page("options_misc"));
  EXPECT_FALSE(settings::is_controls_page("options_voice"));

  // A fresh profile reads as the High preset.
  EXPECT_EQ(matching_preset((fresh()).core), "high");
}

TEST(SettingsStep, SlidersClampSnapAndKeepShortText) {
  struct Case {
    const char* key;
    const char* current;
    int direction;
    const char* want;
  };
  // At 100 the render scale is at its upper bound and stays there. "abc" cannot be read, so gamma
  // starts from its minimum of 0.5 and goes to 0.55. A field of view of 200 is far outside the
  // range, and one step down still lands on the bound of 110. The blanks around " 5 " are trimmed
  // before parsing.
  for (const Case& c : std::vector<Case>{{"r_renderscale", "100", 1, "100"},
                                         {"r_renderscale", "100", -1, "95"},
                                         {"r_gamma", "abc", 1, "0.55"},
                                         {"pad_deadzone_left", "0.02", -1, "0.02"},
                                         {"pad_deadzone_left", "0.15", -1, "0.14"},
                                         {"sensitivity", " 5 ", 1, "5.25"},
                                         {"cg_fov", "200", -1, "110"},
                                         {"snd_volume", "42", 1, "45"}}) {
    UiRecords state = fresh();
    dvar_set(state.core, state.stats, c.key, c.current);
    Item item = row_for(c.key);
    // The step reports true in the cases that keep their value too, since the row was handled.
    EXPECT_TRUE(setting_item_step(state.core, state.stats, item, c.direction));
    EXPECT_EQ(dvar_get(state.core, c.key), c.want) << c.key << " from " << c.current << " by " << c.direction;
  }
}

TEST(SettingsStep, ChoicesWrapAndOtherKindsDoNotStep) {
  struct Case {
    const char* key;
    const char* current;
    int direction;
    const char* want;
  };
  // "nonsense" is in no list and counts as position 0, so +1 gives the second option and -1 the
  // last. "OFF" is found despite its case, and wraps back to the same last option. `m_raw` stays
  // at "1", as a list of one does: (0 + 1) % 1 is 0.
  for (const Case& c : std::vector<Case>{{"r_upscaler", "nonsense", 1, "quality"},
                                         {"r_upscaler", "nonsense", -1, "performance"},
                                         {"r_upscaler", "OFF", -1, "performance"},
                                         {"m_raw", "1", 1, "1"},
                                         {"cg_drawfps", "2", 1, "0"},
                                         {"r_vsync", "1", 1, "0"}}) {
    UiRecords state = fresh();
    dvar_set(state.core, state.stats, c.key, c.current);
    Item item = row_for(c.key);
    EXPECT_TRUE(setting_item_step(state.core, state.stats, item, c.direction));
    EXPECT_EQ(dvar_get(state.core, c.key), c.want) << c.key << " from " << c.current;
  }
  UiRecords state = fresh();
  Item bare;
  bare.dvar = "r_vsync";  // a toggle on an item without a multi-choice list
  EXPECT_FALSE(setting_item_step(state.core, state.stats, bare, 1));
  // The table knows this key and the folder key below, but their kinds have no values to step
  // through.
  EXPECT_FALSE(setting_item_step(state.core, state.stats, row_for("bind_forward"), 1));
  EXPECT_FALSE(setting_item_step(state.core, state.stats, row_for("gamefolder_harnak"), 1));
  // Here the lookup itself fails, before the kind or the list is looked at.
  Item unknown;
  unknown.dvar = "not_a_setting";
  EXPECT_FALSE(setting_item_step(state.core, state.stats, unknown, 1));
}

TEST(SettingsPresets, PresetsAndQualitySettingsStayInStep) {
  UiRecords s = fresh();
  // One write to `r_preset` must fill in all eight quality settings, each checked in the list
  // below.
  setting_set_synced(s.core, s.stats, "r_preset", "low");
  for (const auto& [key, want] : std::vector<std::pair<const char*, const char*>>{{"r_shadows", "low"},
                                                                                 {"r_propshadows", "0"},
                                                                                 {"r_ssao", "0"},
                                                                                 {"r_aa", "fxaa"},
                                                                                 {"r_bloom", "0"},
                                                                                 {"r_texfilter", "trilinear"},
                                                                                 {"r_drawdistance", "near"},
                                                                                 {"fx_density", "low"}})
    EXPECT_EQ(dvar_get(s.core, key), want) << key;
  // The upper-case name must reach the same setting. With bloom on, the eight values fit no
  // preset, so the preset turns to "custom" by itself.
  setting_set_synced(s.core, s.stats, "R_BLOOM", "1");
  EXPECT_EQ(dvar_get(s.core, "r_preset"), "custom");
  setting_set_synced(s.core, s.stats, "r_bloom", "0");
  // The preset is worked out again from the values after each quality write, so undoing the one
  // change brings "low" back.
  EXPECT_EQ(dvar_get(s.core, "r_preset"), "low");
  setting_set_synced(s.core, s.stats, "r_preset", "custom");
  EXPECT_EQ(dvar_get(s.core, "r_shadows"), "low") << "Custom leaves the settings as they are";

  UiRecords h = fresh();
  // The fresh state matches "high", and this single change makes it match "ultra", so the two
  // presets differ only in shadows. Giving them another difference in the table would turn this
  // result into "custom".
  setting_set_synced(h.core, h.stats, "r_shadows", "ultra");
  EXPECT_EQ(dvar_get(h.core, "r_preset"), "ultra");
  // The other seven settings still have their high values, and no preset combines those with
  // shadows off.
  setting_set_synced(h.core, h.stats, "r_shadows", "off");
  EXPECT_EQ(dvar_get(h.core, "r_preset"), "custom");

  // Settings of the table are saved with the profile.
  EXPECT_EQ(h.stats.dvars.at("r_preset"), "custom");
}

// Builds one row of each form and checks what the menu will read from it. `std::get` throws if the
// item holds another type, so a wrong kind fails here as well.
TEST(SettingsItems, BuiltRows) {
  Item toggle = row_for("r_vsync");
  EXPECT_EQ(toggle.item_type, 12);
  const auto& m = std::get<drelk::zone::generic::Multi>(toggle.type_data);
  EXPECT_EQ(m.dvar_list, (std::vector<std::string>{"@MENU_OFF", "@MENU_ON"}));
  EXPECT_EQ(m.dvar_str, (std::vector<std::string>{"0", "1"}));
  EXPECT_EQ(toggle.mouse_enter,
            "\"play\" \"mouse_over\" ; \"setLocalVarInt\" \"ui_highlight\" \"100\" ; \"setLocalVarString\" "
            "\"ui_choicegroup\" \"\"");
  EXPECT_EQ(toggle.action, "\"play\" \"mouse_click\"");
  Item fps = row_for("com_maxfps");
  // The options keep the table's order, so the last label in the list is the table's last option.
  EXPECT_EQ(std::get<drelk::zone::generic::Multi>(fps.type_data).dvar_list.back(), "Unlimited");
  Item gamma = row_for("r_gamma");
  EXPECT_EQ(gamma.item_type, 10);
  // This lower bound is also where the "abc" case of the slider test starts.
  EXPECT_FLOAT_EQ(std::get<drelk::zone::generic::EditField>(gamma.type_data).min_val, 0.5f);
  EXPECT_EQ(row_for("bind_forward").item_type, 14);
  EXPECT_EQ(row_for("bind_forward").dvar, "bind_forward");
  // Folder rows are built in the same way as key binding rows, with the same item type and no
  // values.
  EXPECT_EQ(row_for("gamefolder_sorrel").item_type, 14);
}

}  // namespace
}  // namespace ui::settings_menu
