#pragma once
// The net graph: live network figures of a networked match. Every networked
// match gathers them (shots and hit confirmations counted here, the rest by
// the message loops and prediction); with TARNWICK_NETGRAPH set to anything
// but "" or "0" they show in a small panel near the top-left corner and go
// to the log every 5 s.
#include <cstdint>
#include <map>
#include <string>

#include "engine/core/world.hpp"
#include "engine/ui/node.hpp"

namespace netplay {
struct NetStats;

namespace graph {

// Marks the panel's text node.
struct GraphText {};

// The panel's text on a guest (four lines) and on the host (a header and a
// line per guest in player order, named from `names`, "?" when missing).
std::string guest_graph_text(const NetStats& stats);
std::string host_graph_text(const NetStats& stats, const std::map<std::int16_t, std::string>& names);
// The switch, read at every call.
bool netgraph_enabled();

// When the next log line is due after one logged at `now` that was due at
// `due`: 5 s after the last due time, so lines keep to one every 5 s however
// late the frames that log them come; a clock more than 5 s behind starts
// again from `now`.
float next_line_due(float due, float now);

// The panel's node: at the left edge, under the minimap and its frame (which
// reach 27% of the window's height in either HUD style), so the two never
// cover each other whatever the window's size.
eng::Node graph_panel_node();

}  // namespace graph

// Systems of networked matches.
void net_shot_counter(eng::World& world);
void net_graph_update(eng::World& world);

}  // namespace netplay
