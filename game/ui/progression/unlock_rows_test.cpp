// The attachment rows of the optional games' guns: the locked form with the
// kills still missing, and the script of a row that can be chosen.
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/progression/unlock_rows.hpp"

#include <gtest/gtest.h>

#include "game/ui/assets/ostvald_rows.hpp"
#include "game/ui/record_set.hpp"

namespace ui::progression {
namespace {

TEST(UnlockRows, RowsOfBothGames) {
  auto content = std::make_shared<UiContent>();
  content->localized["ULKOR_SCOPED_TEXT"] = "Scope";
  UiRecords state;
  state.content.content = content;
  const cac_popups::CacWeapon gun{"kar98", "KAR98", 601, 0, {"acog", "scoped", "laser"}, {}, false};
  const std::vector<cac_popups::CacAttachment> catalogue = {{"SCOPED", "scoped_text"}};
  struct Case {
    const char* mode;
    const char* kills;
    std::vector<AttachmentRow> want;
  };
  const std::string acog = "\"play\" \"mouse_click\" ; \"statsetusingtable\" ( \"204\" , \"tablelookup\" ( "
                           "\"mp/attachmenttable.csv\" , 4 , \"acog\" , 9 ) ) ; \"close\" \"self\" ; ";
  const std::string scope = "\"play\" \"mouse_click\" ; \"statsetusingtable\" ( \"204\" , \"tablelookup\" ( "
                            "\"mp/attachmenttable.csv\" , 4 , \"scoped\" , 9 ) ) ; \"close\" \"self\" ; ";
  const Case cases[] = {
      // acog needs 10 kills, scoped 25 (a name without a bit, like "laser", is never locked).
      // "@ULKOR_ACOG" has no text: its locked form shows the key.
      {"harnak", "3", {{"ULKOR_ACOG  \u00b7  3/10 kills", "", "acog"}, {"Scope  \u00b7  3/25 kills", "", "scoped"}}},
      // Kills past the need while the bit is not yet booked show the need twice.
      {"harnak", "40", {{"ULKOR_ACOG  \u00b7  10/10 kills", "", "acog"}, {"Scope  \u00b7  25/25 kills", "", "scoped"}}},
      {"all", "0", {{"@ULKOR_ACOG", acog, "acog"}, {"@ULKOR_SCOPED_TEXT", scope, "scoped"}}},
  };
  for (const Case& c : cases) {
    state.stats.dvars["tarnwick_unlocks"] = c.mode;
    state.stats.dvars["tarnwick_weapon_ulkor_kar98_kills"] = c.kills;
    state.stats.stats[3601] = 0;
    const std::vector<std::string> names = {"acog", "scoped"};
    const auto rows = ostvald_attachment_rows(state.stats, state.content.content, gun, 203, names, catalogue);
    EXPECT_EQ(rows, c.want) << c.mode << " " << c.kills;
  }
  // A booked bit unlocks the attachment whatever the kills.
  state.stats.dvars["tarnwick_unlocks"] = "harnak";
  state.stats.dvars["tarnwick_weapon_ulkor_kar98_kills"] = "0";
  state.stats.stats[3601] = assets::attachment_bit("acog").value_or(0);
  const std::vector<std::string> acog_only = {"acog"};
  EXPECT_EQ(ostvald_attachment_rows(state.stats, state.content.content, gun, 203, acog_only, catalogue),
            (std::vector<AttachmentRow>{{"@ULKOR_ACOG", acog, "acog"}}));
  // Grenmark rows carry the closing commands.
  const auto row =
      grenmark_attachment_row(state.stats, state.content.content, gun, 201, "none", "@MPUI_NONE", "\"open\" \"x\" ; ");
  EXPECT_EQ(row.label, "@MPUI_NONE");
  EXPECT_TRUE(row.action.ends_with("\"close\" \"self\" ; \"open\" \"x\" ; "));
}

}  // namespace
}  // namespace ui::progression
