// Create-a-class popup rows of the optional games' guns: a Grenmark camo's
// key, text, class stat and lookup column, and a Sorrel attachment's text
// from its record (or its own name) and its script.
#include "game/ui/camos/cac_rows.hpp"

#include <gtest/gtest.h>

#include "tosvik/guns/tables.hpp"

namespace ui::camos {
namespace {

TEST(CacRows, GrenmarkCamoRows) {
  const GrenmarkCamoEntry camos[] = {{"Arctic", 12}, {"woodland", 0}};
  const auto rows = cac_camo_popup_rows(camos, 205, "x");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].key, "peskar_camo_12");
  EXPECT_EQ(rows[0].text, "@PESKAR_ARCTIC");
  EXPECT_EQ(rows[0].extra, "x");
  EXPECT_EQ(rows[0].action,
            "\"play\" \"mouse_click\" ; \"statsetusingtable\" ( \"209\" , \"tablelookup\" ( "
            "\"mp/attachmenttable.csv\" , 4 , \"peskar_camo_12\" , \"11\" ) ) ; \"close\" \"self\" ;");
  EXPECT_EQ(rows[1].key, "peskar_camo_0");
  // Every slot of a class writes the class's camo stat.
  EXPECT_NE(cac_camo_popup_rows(camos, 241, "")[0].action.find("\"249\""), std::string::npos);
  // The stats at the ends of the 32-bit range are written out as they are, never wrapped.
  EXPECT_NE(cac_camo_popup_rows(camos, 2147483647, "")[0].action.find("\"2147483649\""), std::string::npos);
  EXPECT_NE(cac_camo_popup_rows(camos, -2147483647 - 1, "")[0].action.find("\"-2147483631\""), std::string::npos);
  EXPECT_NE(cac_attachment_popup_row("@X", "acog", 2147483647, "", "").action.find("\"2147483648\""),
            std::string::npos);
}

TEST(CacRows, SorrelAttachmentRows) {
  tosvik::SorrelAttachment reflex;
  reflex.name = "reflex";
  reflex.display_key = "Red_Dot";
  const std::vector<std::string> names = {"ACOG", "REFLEX"};
  const auto rows = cac_attachment_popup_rows(names, std::span(&reflex, 1), 203, "", "\"open\" \"next\" ;");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].text, "@TOSVIK_ACOG");  // no record: its own name
  EXPECT_EQ(rows[1].text, "@TOSVIK_RED_DOT");
  EXPECT_EQ(rows[1].key, "REFLEX");
  EXPECT_EQ(rows[0].action,
            "\"play\" \"mouse_click\" ; \"statsetusingtable\" ( \"204\" , \"tablelookup\" ( "
            "\"mp/attachmenttable.csv\" , 4 , \"ACOG\" , 9 ) ) ; \"close\" \"self\" ; \"open\" \"next\" ;");
}

}  // namespace
}  // namespace ui::camos
