#pragma once
// The bug report's dialog and notice as the match's overlay shows them. The
// bug report (a developer tool above the UI) fills the record; the UI builds
// and removes the nodes from it where it builds the match's other overlay
// nodes, so only the UI's node builder writes the nodes' components.
#include <optional>
#include <string>

#include "engine/core/world.hpp"
#include "engine/render/frame.hpp"

namespace ui {

struct BugReportView {
  struct Dialog {
    std::string description;  // typed so far; the text box shows it with a cursor
    std::optional<eng::render::ImageId> screenshot;
  };
  // While a report waits for its description.
  std::optional<Dialog> dialog;
  // After a report closes; a notice on screen keeps the text it was built with.
  std::optional<std::string> notice;
};

// Markers: the dialog's root, its text box, the notice.
struct BugReportPrompt {};
struct BugReportPromptText {};
struct BugReportToast {};

// Builds, updates and removes the dialog's and the notice's nodes as the
// record says (nothing without the record). The nodes go with the match.
void bug_report_nodes(eng::World& world);

}  // namespace ui
