// The supply-drop commands over the process-wide supply record: equipping
// marks the record changed only when something changed, wearing accepts
// owned characters only, the character pages count from 0.
#include "drelk/generic/menu.hpp"
#include "drelk/generic/ui_zone.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/state_ops.hpp"
#include "game/ui/supply/commands.hpp"

#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "game/supply/supply.hpp"
#include "game/ui/menu.hpp"
#include "game/wardrobe/catalogue.hpp"
#include "testing/scoped_env.hpp"

namespace ui::supply {
namespace {

UiRecords bare_state() {
  auto content = std::make_shared<UiContent>();
  for (const char* name : {"menu_cac_assault"}) {
    auto m = std::make_shared<Menu>();
    m->window.name = name;
    content->menus[name] = m;
  }
  return ui_records_new(content, {}, {});
}

void run(MenuRecords state, std::vector<std::string> tokens) { supply_command(state, tokens); }

TEST(SupplyEquip, ChangedOnlyWhenTheSlotChanges) {
  ::supply::SupplyState s;
  s.owned_variants = {{"ak47_gold", 1}};
  struct Case {
    std::int32_t slot;
    std::optional<std::string> variant;
    std::optional<std::string> after;
    bool changed;
  };
  const Case cases[] = {
      {1, "ak47_gold", "ak47_gold", true},   // equipped
      {1, "ak47_gold", "ak47_gold", false},  // again: nothing changed
      {1, "NONE", std::nullopt, true},       // not owned: the slot is cleared
      {1, "NONE", std::nullopt, false},      // already clear
      {1, std::nullopt, std::nullopt, false},  // "none" on an empty slot
      {2, "", std::nullopt, false},          // the empty name on an empty slot
  };
  for (const Case& c : cases) {
    s.changed = false;
    ::supply::supply_equip_set(s, c.slot, c.variant);
    auto it = s.equip.find(c.slot);
    EXPECT_EQ(it == s.equip.end() ? std::nullopt : std::optional<std::string>(it->second), c.after);
    EXPECT_EQ(s.changed, c.changed) << c.slot << " " << c.variant.value_or("none");
  }
  s.equip[3] = "ak47_gold";
  s.changed = false;
  ::supply::supply_equip_set(s, 3, std::nullopt);
  EXPECT_TRUE(s.changed);
  EXPECT_FALSE(s.equip.contains(3));
}

TEST(SupplyWear, OwnedOrDefaultCharactersOnly) {
  ::supply::SupplyState s;
  s.owned_characters = {"ranger"};
  ::supply::supply_wear_set(s, "stranger");
  EXPECT_FALSE(s.worn_character);
  EXPECT_FALSE(s.changed);
  ::supply::supply_wear_set(s, ::supply::kDefaultCharacter);
  EXPECT_EQ(s.worn_character, std::optional<std::string>(::supply::kDefaultCharacter));
  EXPECT_TRUE(s.changed);
  s.changed = false;
  ::supply::supply_wear_set(s, ::supply::kDefaultCharacter);
  EXPECT_FALSE(s.changed);
}

// Opening a drop from the screens opens it into three rewards and saves the
// record to its file; without a drop nothing opens and nothing is written.
TEST(SupplyCommands, OpeningADropGivesRewardsAndSavesTheRecord) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("tarnwick-supply-open-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  const fs::path file = dir / "supply.txt";
  // The game's characters, so every one of the three picks gives a reward.
  std::vector<::supply::CharacterRow> rows;
  for (const wardrobe::CharacterDef& d : wardrobe::CHARACTERS)
    rows.push_back({std::string(d.key), std::string(d.display_name), d.tier(), d.grenmark()});
  ::supply::set_character_catalogue(rows);
  UiRecords state = bare_state();
  for (const std::uint32_t drops : {0u, 1u}) {
    SCOPED_TRACE(drops);
    state.core.supply.with([&](::supply::SupplyState& s) {
      s = ::supply::SupplyState{};
      s.unopened_drops = drops;
      s.file_path = file;
    });
    dvar_set(state.core, state.stats, "ui_supply_label", "stale");
    run(state, {"supplyopen"});
    EXPECT_EQ(dvar_get(state.core, "ui_supply_label"), "Supply Drops") << "the labels are refreshed either way";
    const auto [left, rewards, changed] = state.core.supply.with(
        [](::supply::SupplyState& s) { return std::tuple(s.unopened_drops, s.last_rewards.size(), s.changed); });
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(rewards, drops == 1 ? 3u : 0u);
    EXPECT_FALSE(changed);  // saved
    EXPECT_EQ(fs::exists(file), drops == 1);
    EXPECT_EQ(dvar_get(state.core, "ui_supply_opened").empty(), drops == 0);
  }
  fs::remove_all(dir);
  state.core.supply.with([](::supply::SupplyState& s) { s = ::supply::SupplyState{}; });
}

// A drop opened in the menus draws from the menus' own seeded generator: two
// menus seeded alike open the same rewards, where a generator of the thread's
// would go on from one opening to the next.
TEST(SupplyCommands, MenusSeededAlikeOpenTheSameRewards) {
  namespace fs = std::filesystem;
  const ::testing::ScopedEnv seed("TARNWICK_LOBBY_SEED", "11");
  const fs::path dir = fs::temp_directory_path() / ("tarnwick-supply-seeded-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  std::vector<::supply::CharacterRow> rows;
  for (const wardrobe::CharacterDef& d : wardrobe::CHARACTERS)
    rows.push_back({std::string(d.key), std::string(d.display_name), d.tier(), d.grenmark()});
  ::supply::set_character_catalogue(rows);
  std::vector<std::vector<::supply::SupplyReward>> opened;
  for (int menus = 0; menus < 2; ++menus) {
    UiRecords state = bare_state();
    state.core.supply.with([&](::supply::SupplyState& s) {
      s = ::supply::SupplyState{};
      s.unopened_drops = 1;
      s.file_path = dir / "supply.txt";
    });
    run(state, {"supplyopen"});
    opened.push_back(state.core.supply.with([](::supply::SupplyState& s) { return s.last_rewards; }));
    state.core.supply.with([](::supply::SupplyState& s) { s = ::supply::SupplyState{}; });
  }
  ASSERT_EQ(opened[0].size(), 3u);
  EXPECT_EQ(opened[0], opened[1]);
  fs::remove_all(dir);
}

TEST(SupplyCommands, CharacterPagesAndTheSlotArgument) {
  UiRecords state = bare_state();
  state.core.supply.with([](::supply::SupplyState& s) { s = ::supply::SupplyState{}; });
  auto page_after = [&](const char* page) {
    dvar_set(state.core, state.stats, "ui_character_page", page);
    run(state, {"supplycharpage"});
    return dvar_get(state.core, "ui_character_page");
  };
  // 13 characters with the default one: one page.
  state.core.supply.with([](::supply::SupplyState& s) {
    for (int i = 0; i < 12; ++i) s.owned_characters.insert("c" + std::to_string(i));
  });
  EXPECT_EQ(page_after("0"), "0");
  state.core.supply.with([](::supply::SupplyState& s) { s.owned_characters.insert("c12"); });
  EXPECT_EQ(page_after("0"), "1");
  EXPECT_EQ(page_after("1"), "0");
  EXPECT_EQ(page_after("not a page"), "1");
  ASSERT_FALSE(state.core.open.empty());
  EXPECT_EQ(state.core.open.back().name, "supply_character");

  state.core.supply.with([](::supply::SupplyState& s) { s.owned_variants = {{"m4_red", 1}}; });
  run(state, {"supplyequip", "x4", "m4_red"});
  run(state, {"supplyequip", "-", "m4_red"});
  run(state, {"supplyequip", "99999999999", "m4_red"});
  run(state, {"supplyequip", "+-7", "m4_red"});  // one sign at most
  run(state, {"supplyequip", "+", "m4_red"});
  EXPECT_TRUE(state.core.supply.with([](::supply::SupplyState& s) { return s.equip.empty(); }));
  run(state, {"SupplyEquip", "-7", "m4_red"});
  EXPECT_EQ(state.core.supply.with([](::supply::SupplyState& s) { return s.equip.at(-7); }), "m4_red");

  run(state, {"supplyvariants", "4"});
  EXPECT_EQ(dvar_get(state.core, "ui_supply_slot"), "4");
  EXPECT_EQ(state.core.open.back().name, "supply_variants");
  EXPECT_FALSE(supply_command(state, std::vector<std::string>{"supplynothing"}));
  state.core.supply.with([](::supply::SupplyState& s) { s = ::supply::SupplyState{}; });
}

}  // namespace
}  // namespace ui::supply

namespace ui::supply {
namespace {

TEST(AttributeBars, TheShownVariantsModifiersRaiseThePlainValue) {
  auto content = std::make_shared<UiContent>();
  auto cac = std::make_shared<Menu>();
  cac->window.name = "menu_cac_assault";
  cac->on_open = "StatGetInDvar 200 ui_class";
  content->menus["menu_cac_assault"] = cac;
  StringTable weapons;
  weapons.name = "mp/statstable.csv";
  weapons.column_count = 5;
  weapons.row_count = 1;
  weapons.values = {"25", "", "weapon_assault", "", "m16"};
  content->string_tables["mp/statstable.csv"] = weapons;
  StringTable attrs;
  attrs.name = "mp/attributestable.csv";
  attrs.column_count = 7;
  attrs.row_count = 1;
  attrs.values = {"1", "m16", "60", "95", "50", "10", "10"};
  content->string_tables["mp/attributestable.csv"] = attrs;
  UiRecords state = ui_records_new(content, {}, {});
  state.stats.stats[201] = 25;
  auto bar = [&](std::int32_t column) {
    return ui_table_lookup(*state.content.content, "MP/AttributesTable.csv", 1, "m16", column);
  };
  EXPECT_EQ(bar(2), "60");  // no menu open
  menu_open(state, "menu_cac_assault");
  EXPECT_EQ(bar(2), "60");  // no variant equipped
  state.core.supply.with([](::supply::SupplyState& s) { s.equip[201] = "m16_gold"; });
  EXPECT_EQ(bar(2), "60");  // a variant the game's catalogue does not hold
  using loadout::VariantStat;
  const loadout::WeaponVariant gold{
      "m16_gold", {{VariantStat::Accuracy, 2}, {VariantStat::Handling, 1}, {VariantStat::Range, -20}}, "m16", "Gold"};
  const loadout::WeaponVariant other{"m16_gold", {{VariantStat::Accuracy, 2}}, "ak47", "Gold"};
  // The bar of a column as the attribute table shows it with `catalogue` holding the variant.
  auto bar_with = [&](std::int32_t column, const loadout::WeaponVariant& v) {
    const std::string plain = bar(column);
    const loadout::WeaponVariant catalogue[] = {v};
    return attribute_bar_bonus(state.core, state.stats, state.content.content, "m16", column, plain, catalogue)
        .value_or(plain);
  };
  EXPECT_EQ(bar_with(2, gold), "60");  // equipped but not owned: not worn
  state.core.supply.with([](::supply::SupplyState& s) { s.owned_variants["m16_gold"] = 1; });
  EXPECT_EQ(bar_with(2, gold), "76");   // kind 1: 60 + 16
  EXPECT_EQ(bar_with(3, gold), "100");  // kind 4: 95 + 8, clamped
  EXPECT_EQ(bar_with(4, gold), "0");    // kind 2: 50 - 160, clamped
  EXPECT_EQ(bar_with(5, gold), "10");   // no modifier of kind 3
  EXPECT_EQ(bar_with(2, other), "60");  // a variant of another weapon
  // The plain lookup stays plain; the bars' own lookup raises it.
  {
    const loadout::WeaponVariant catalogue[] = {gold};
    EXPECT_EQ(ui_table_lookup(*state.content.content, "mp/attributestable.csv", 1, "m16", 2), "60");
    EXPECT_EQ(attribute_bar_value(state.core, state.stats, state.content.content, "m16", 2, catalogue), "76");
    EXPECT_EQ(attribute_bar_value(state.core, state.stats, state.content.content, "m16", 5, catalogue), "10");
    EXPECT_EQ(attribute_bar_value(state.core, state.stats, state.content.content, "ak47", 2, catalogue),
              "");  // no such row
  }
  EXPECT_EQ(ui_table_lookup(*state.content.content, "mp/attributestable.csv", 0, "1", 2),
            "60");  // keyed by another column
  state.core.supply.with([](::supply::SupplyState& s) { s = ::supply::SupplyState{}; });
}

}  // namespace
}  // namespace ui::supply
