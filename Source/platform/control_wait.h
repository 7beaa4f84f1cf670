// The control thread's pause between passes of its loop.
#pragma once

// Waits until ms have passed, or earlier when control_wake is called or,
// with watch_input, when standard input has bytes (or has ended).
void control_wait(int ms, bool watch_input);
// Ends the current or the next control_wait at once; any thread may call it.
void control_wake();
