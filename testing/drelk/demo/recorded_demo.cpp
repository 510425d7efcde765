/*
 * Builds a demo file in memory: a protocol record, a game state message, one snapshot message per
 * frame, then an end record. The records are appended to a single buffer, so the order of the
 * calls is the order in the file.
 */
#include "testing/drelk/demo/recorded_demo.hpp"

#include <algorithm>

#include "testing/drelk/demo/demo_writer.hpp"

namespace testing {

std::vector<std::uint8_t> write_recorded_demo(const RecordedDemo& demo) {
  std::vector<std::uint8_t> file;
  demo_protocol_record(file, demo.protocol);
  DemoBits g;
  g.wide_positions = demo.protocol >= 18;
  DemoGameStateOut gs;
  gs.protocol = demo.protocol;
  gs.config_strings = {{0, "\\sv_hostname\\Sample\\g_gametype\\war\\mapname\\" + demo.map_name}};
  demo_write_game_state(g, gs);
  demo_message_record(file, 1, g.bytes);
  // The game state message took number 1, so snapshots count up from 2.
  std::int32_t seq = 2;
  for (std::size_t f = 0; f < demo.frames.size(); ++f) {
    const RecordedFrame& frame = demo.frames[f];
    DemoBits w;
    w.wide_positions = demo.protocol >= 18;
    DemoSnapshotOut s;
    s.server_time = frame.server_time;
    // Sorting a copy puts the entities in ascending client number, whatever order the frame lists
    // them in.
    std::vector<RecordedPose> poses = frame.poses;
    std::sort(poses.begin(), poses.end(), [](const RecordedPose& a, const RecordedPose& b) { return a.client < b.client; });
    for (const RecordedPose& p : poses)
      s.entities.push_back(demo_state(StateKind::Entity, p.client,
                                      {{"eType", 1},
                                       {"lerp.pos.trBase[0]", fbits(p.x)},
                                       {"lerp.pos.trBase[1]", fbits(p.y)},
                                       {"lerp.pos.trBase[2]", fbits(p.z)},
                                       {"lerp.apos.trBase[1]", fbits(p.yaw)},
                                       {"lerp.apos.trBase[0]", fbits(p.pitch)}}));
    demo_write_snapshot(w, s);
    // Names go into the first snapshot's message, so a demo without frames carries none.
    if (f == 0)
      for (const RecordedPlayer& p : demo.players)
        demo_write_client_info(w, p.client, p.name, "\\name\\" + p.name);
    demo_message_record(file, seq++, w.bytes);
  }
  demo_end_record(file);
  return file;
}

}  // namespace testing
