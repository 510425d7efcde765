// The game's declared group orders (OrderPin, app_order.hpp), grouped by
// schedule. A row orders, in its schedule and within its phase, every group
// of its first list before every group of its second: both touch the state
// the row names, one writing, and this is the order they ran in while ties
// fell to the order the plugins were added in, so the place tie-break
// decides none of them.
//
// The rows are what is left of that old order. An order between two
// features is a named set owned by one of them, ordered in its plugin with a
// line on why (pickups::PickupSet, camera_shake::ShakeSet); once the
// features' own declarations order every pair of a row, the flip test names
// the row and it goes.
//
// A group is a folder ("game/ui/"), a file ("game/ui/plugin.cpp") or one
// add_systems statement, named by its file and one system it adds
// ("game/ui/plugin.cpp(ui::ui_publish_focus)"), so that lines moving above
// it leave the row as it is. A new order is said as a set where it can be;
// only where no set can say it yet, add its second group to the row that
// already has its first group, schedule, phase and state, or append a row at
// the end of the table:
//   {eng::Update, Phase::React, {"game/a/a.cpp(a::write_a)"}, {"game/b/"}, "a::State"},
// (scripts/order-pins.py proposes such rows). Every (first, second) pair
// must find systems on both sides in some start of the strict test, which
// names the pair that finds none.
#include "game/startup/app_order.hpp"

namespace startup {

std::span<const OrderPin> order_pins() { return {}; }

}  // namespace startup
