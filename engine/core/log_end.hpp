#pragma once
// The end of a run's log. Warnings that repeat are counted past their burst
// (eng::log::RepeatRule, log.hpp) and the count is said when their window
// ends; a run that ends first says it here.
namespace eng::log {

// Writes the summary of every kind with lines left out, its window over or
// not. The program's end does it (also at std::exit), and so does a new
// repeat rule for the counts of the old one.
void summarise_left_out();

}  // namespace eng::log
