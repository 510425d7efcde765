#pragma once
// The start-up layer's process-wide state, with the reason each stays
// outside the world.
//
// A hand-off between a signal handler and the main loop: the stop signal
// seen (startup/stop_signal.cpp, a volatile sig_atomic_t), which the
// handler may only write to such a flag; the app's stop system reads it each
// frame and ends the program's one app.
