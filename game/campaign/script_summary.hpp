#pragma once
// The running level's periodic summary: every 5 s of script time a line of
// its threads, errors, staged models, the player's link and the builtins
// its scripts call that the level lacks; its errors and notes; and the
// traces its switches turn on (vehicles, actors, threads).
#include <string>
#include <vector>

namespace campaign::script {
struct LevelRunner;

// The lines of the summary at script time t; the notes are written once.
std::vector<std::string> script_summary_lines(LevelRunner& r, double t);
// Whether the summary is due: the script time crossed a multiple of 5 s.
bool summary_due(double t, double dt);

}  // namespace campaign::script
