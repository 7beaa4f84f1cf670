// System timer resolution. Linux timers are already fine-grained, so these
// only report success.
#pragma once

inline int timer_resolution_begin(int /*ms*/) { return 0; }
inline int timer_resolution_end(int /*ms*/) { return 0; }
