/*
 * Acts once for each change of the load count seen while objects wait. The count is left
 * unrecorded while nothing waits, so loads finished in that time trigger one rebuild at the first
 * call that finds objects waiting.
 */
#include "game/killstreaks/layout_refresh.hpp"

namespace killstreaks {

LayoutRefresh refresh_layout_after_stream(LayoutWait& editor, std::uint32_t loads_done, bool in_headquarters) {
  if (!editor.waiting_for_models || loads_done == editor.seen_stream_loads) return {};
  editor.seen_stream_loads = loads_done;
  editor.rebuild_requested = true;
  return {true, !editor.editor_open && !in_headquarters};
}

}  // namespace killstreaks
