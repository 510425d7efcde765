#pragma once
// The map editor's refresh after its model streamer finished loads: while
// layout objects wait for their models, a finished load asks for all placed
// objects to be built again, and (outside the editor panel and the
// headquarters hub) for the bots to rebuild their navigation. The step over
// the editor's fields, for the editor's own system to call each frame.
#include <cstdint>

namespace killstreaks {

struct LayoutWait {
  bool waiting_for_models = false;
  std::uint32_t seen_stream_loads = 0;
  bool rebuild_requested = false;
  bool editor_open = false;
};

struct LayoutRefresh {
  bool changed = false;      // the editor's record was written
  bool rebuild_nav = false;  // the bots are to rebuild their navigation
};

// `loads_done` is the streamer's count of finished loads; the counts are
// compared for inequality only (they may wrap).
LayoutRefresh refresh_layout_after_stream(LayoutWait& editor, std::uint32_t loads_done, bool in_headquarters);

}  // namespace killstreaks
