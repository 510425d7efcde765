// The menus' part of the players' input context, from the UI state, and
// the bindings and modes from the settings record.
#include <gtest/gtest.h>

#include "drelk/generic/menu.hpp"
#include "engine/core/world.hpp"
#include "game/settings/settings.hpp"
#include "game/ui/record_set.hpp"
#include "game/ui/splitscreen_link.hpp"

namespace ui {
namespace {

// A world with an input context and empty menu records. It inserts no settings record of its own,
// so the bindings a test sees here are the defaults.
struct ContextRig {
  eng::World w;
  ContextRig() {
    w.init_resource<splitscreen::InputContext>();
    ui_records_insert(w, UiRecords{});
  }
  // Returns a reference into the world, not a copy, so a later publish changes what an earlier
  // result shows.
  const splitscreen::InputContext& publish() {
    w.run_system(publish_input_context);
    return w.resource<splitscreen::InputContext>();
  }
  MenuRecords ui() { return menu_records_mut(w); }
};

TEST(UiInputContext, NothingOpenAndTheDefaultBindings) {
  ContextRig r;
  const auto& c = r.publish();
  EXPECT_FALSE(c.menu_open);
  EXPECT_FALSE(c.binding_capture);
  EXPECT_TRUE(c.slot_menus.empty());
  ASSERT_EQ(c.modes.bindings.size(), 25u);
  // Row 4 is the jump action; the rows keep the order of input_actions(), so reordering the
  // actions breaks these indexes.
  EXPECT_EQ(c.modes.bindings[4].canonical, splitscreen::KeyBinding(eng::KeyCode::Space)) << "bind_jump";
  EXPECT_EQ(c.modes.bindings[4].inputs, std::vector<splitscreen::KeyBinding>{eng::KeyCode::Space});
}

TEST(UiInputContext, MenusCaptureAndRebinding) {
  struct Case {
    const char* what;
    // Puts the menus into the state under test; the captureless lambdas below convert to this
    // plain function pointer.
    void (*set)(MenuRecords);
    bool menu, capture;
    std::vector<std::optional<std::string>> own;
  };
  const Case cases[] = {
      {"a menu of all the players",
       [](MenuRecords s) {
         s.core.open.push_back(OpenMenu{"main", {}, {}, nullptr});
       },
       true,
       false,
       {}},
      {"a key being captured", [](MenuRecords s) { s.core.capture_action = 3; }, false, true, {}},
      {"armed for a capture", [](MenuRecords s) { s.core.capture_armed = true; }, false, true, {}},
      {"player 2's own menu",
       [](MenuRecords s) {
         // Two slots with only the second one's menus open: slot 0 must come out as nullopt, and
         // slot 1 as "pause", the last pushed and so the top of its stack. menu_open stays false
         // because it looks at the core stack alone.
         s.local.local_player_uis.resize(2);
         s.local.local_player_uis[1].open.push_back(OpenMenu{"class", {}, {}, nullptr});
         s.local.local_player_uis[1].open.push_back(OpenMenu{"pause", {}, {}, nullptr});
       },
       false,
       false,
       {std::nullopt, "pause"}},
  };
  for (const Case& c : cases) {
    // A fresh world for each case, so no open menu or capture carries over to the next.
    ContextRig r;
    auto state = r.ui();
    c.set(state);
    const auto& got = r.publish();
    EXPECT_EQ(got.menu_open, c.menu) << c.what;
    EXPECT_EQ(got.binding_capture, c.capture) << c.what;
    EXPECT_EQ(got.slot_menus, c.own) << c.what;
  }
}

// The bindings and modes play reads are the settings record's, with the
// menus or without them (a match started without the front end), whatever
// the menus' own variables hold under those names.
TEST(UiInputContext, PlayReadsTheBindingsOfTheSettingsRecord) {
  // Without the menus the world has neither MenuCore nor LocalMenus, which takes
  // publish_input_context through its null pointers.
  for (const bool menus : {true, false}) {
    SCOPED_TRACE(menus ? "with the menus" : "without the menus");
    eng::World w;
    w.init_resource<splitscreen::InputContext>();
    settings::Settings record;
    // One value can hold several inputs parted by a space; this one must give KeyX and the middle
    // mouse button, in that order.
    record.values["bind_jump"] = "KeyX Mouse3";
    record.values["cg_ads_mode"] = "toggle";
    // Runs once both values are in place and before the record is moved into the world.
    settings::read_typed(record);
    w.insert_resource(std::move(record));
    if (menus) {
      UiRecords state;
      state.core.settings["bind_jump"] = "KeyZ";  // a menus' variable of that name is not the binding
      ui_records_insert(w, std::move(state));
    }
    w.run_system(publish_input_context);
    const auto& got = w.resource<splitscreen::InputContext>();
    ASSERT_EQ(got.modes.bindings.size(), 25u);
    EXPECT_EQ(got.modes.bindings[4].inputs,
              (std::vector<splitscreen::KeyBinding>{eng::KeyCode::KeyX, eng::MouseButton::middle()}));
    // Rebinding changes the inputs only: canonical is still the default Space though the record no
    // longer names it.
    EXPECT_EQ(got.modes.bindings[4].canonical, splitscreen::KeyBinding(eng::KeyCode::Space));
    EXPECT_TRUE(got.modes.ads_toggle);
    EXPECT_EQ(got.modes.bindings[0].inputs, std::vector<splitscreen::KeyBinding>{eng::KeyCode::KeyW})
        << "a binding the record lacks is its default";
  }
}

// The other writers' fields are left as they are.
TEST(UiInputContext, LeavesTheOtherWritersFields) {
  ContextRig r;
  // Set before publishing, because the update must change the existing context in place; building
  // a new one would reset these three to false.
  r.w.resource_mut<splitscreen::InputContext>().campaign_weapons_taken = true;
  r.w.resource_mut<splitscreen::InputContext>().hub.training_area = true;
  r.w.resource_mut<splitscreen::InputContext>().flycam_flying = true;
  const auto& got = r.publish();
  EXPECT_TRUE(got.campaign_weapons_taken);
  EXPECT_TRUE(got.hub.training_area);
  EXPECT_TRUE(got.flycam_flying);
}

}  // namespace
}  // namespace ui
