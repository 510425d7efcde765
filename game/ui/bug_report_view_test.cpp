// The bug report's dialog and notice built from its record: the nodes
// follow the record, a closed dialog takes all its nodes with it, and a
// notice on screen keeps the text it was built with.
#include "game/ui/bug_report_view.hpp"

#include <gtest/gtest.h>

#include "engine/core/transform.hpp"
#include "engine/ui/node.hpp"

namespace ui {
namespace {

// A small world with the record in place and no notice or dialog set; build() stands for one pass
// of the overlay's builder.
struct Overlay {
  eng::App app;
  Overlay() {
    app.add_plugin<eng::TransformPlugin>();
    app.world().init_resource<BugReportView>();
  }
  eng::World& w() { return app.world(); }
  BugReportView& view() { return w().resource_mut<BugReportView>(); }
  void build() { bug_report_nodes(w()); }
  // Compares whole texts, so "_" doesn't match "wall gap_".
  std::size_t count_text(std::string_view text) {
    std::size_t n = 0;
    for (auto [e, t] : w().query<eng::Text>())
      if (t.text == text) ++n;
    return n;
  }
};

TEST(BugReportView, TheDialogFollowsItsRecordAndGoesWhole) {
  struct Case {
    const char* what;
    std::optional<eng::render::ImageId> screenshot;
  };
  for (const Case& c : {Case{"with its picture", eng::render::ImageId{7}}, Case{"without a picture", std::nullopt}}) {
    SCOPED_TRACE(c.what);
    Overlay o;
    o.view().dialog = BugReportView::Dialog{"", c.screenshot};
    o.build();
    // The second pass must find the marker and update, not spawn another dialog.
    o.build();
    EXPECT_EQ(o.w().count<BugReportPrompt>(), 1u) << "built once";
    EXPECT_EQ(o.count_text("What's wrong in this picture?"), 1u);
    EXPECT_EQ(o.count_text("_"), 1u) << "the empty box shows the cursor";
    EXPECT_EQ(o.w().count<eng::ImageNode>(), c.screenshot ? 1u : 0u);
    // Without a picture the query is empty, so the missing id is never read.
    for (auto [e, image] : o.w().query<eng::ImageNode>()) EXPECT_EQ(image.image, *c.screenshot);

    o.view().dialog->description = "wall gap";
    o.build();
    EXPECT_EQ(o.count_text("wall gap_"), 1u);
    EXPECT_EQ(o.count_text("_"), 0u);
    EXPECT_EQ(o.w().count<BugReportPrompt>(), 1u) << "updated in place";

    o.view().dialog.reset();
    o.build();
    EXPECT_EQ(o.w().count<BugReportPrompt>(), 0u);
    // Counting all nodes, not just the marker, catches children left behind by the root.
    EXPECT_EQ(o.w().count<eng::Node>(), 0u) << "the panel, its texts and hints go with the dialog";
  }
}

TEST(BugReportView, ANoticeKeepsItsFirstTextUntilItGoes) {
  Overlay o;
  o.view().notice = "Bug report saved: bugreports/x.txt";
  o.build();
  ASSERT_EQ(o.w().count<BugReportToast>(), 1u);
  EXPECT_EQ(o.count_text("Bug report saved: bugreports/x.txt"), 1u);
  // Set with no empty pass in between, so the existing node stays as it is.
  o.view().notice = "Bug report discarded";
  o.build();
  EXPECT_EQ(o.w().count<BugReportToast>(), 1u);
  EXPECT_EQ(o.count_text("Bug report saved: bugreports/x.txt"), 1u) << "the notice on screen keeps its text";
  o.view().notice.reset();
  // This pass, with the record empty, removes the node and clears the way for the next text.
  o.build();
  EXPECT_EQ(o.w().count<BugReportToast>(), 0u);
  o.view().notice = "Bug report discarded";
  o.build();
  EXPECT_EQ(o.count_text("Bug report discarded"), 1u) << "a later notice shows its own text";
}

}  // namespace
}  // namespace ui
