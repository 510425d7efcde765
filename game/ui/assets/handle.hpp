#pragma once
// The menus' hold on their zone content: a shared handle to the record of
// menus, fonts, string tables and texts read from the UI zones. The record's
// type (game/ui/assets/ui_content.hpp) includes the zone reader; only the
// code that reads menu content includes it, the rest passes the handle on.
#include <memory>

namespace ui::assets {
struct UiContent;
// Shared by every copy of the menus' records; never null in a set made by ui_records_new.
using ContentHandle = std::shared_ptr<const UiContent>;
// Resource: the menus' content, inserted with their other records when the UI
// starts and only read after that, so readers of the content alone do not
// wait on the menus' writers.
struct ContentRecord {
  ContentHandle content;
};
}  // namespace ui::assets

namespace ui {
using assets::UiContent;
}  // namespace ui
