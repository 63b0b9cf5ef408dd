#pragma once

// Ctrl+C and SIGTERM (a kill, the end of a desktop session) end the program
// as its close box does, through the event loop.
//
// The database client, once it has attached, would take both signals for
// itself: it shuts its engine down from a thread of its own and leaves the
// program running without a database. So the signals are blocked in every
// thread before any other thread exists, and are read from a descriptor the
// event loop watches instead.

// Blocks SIGINT and SIGTERM for this thread and every thread it starts later;
// returns a descriptor that becomes readable when one of them arrives (read
// it with readQuitSignal), or -1 when that could not be arranged, in which
// case nothing was changed.
int blockQuitSignals();

// Consumes the pending signal of the descriptor.
void readQuitSignal(int descriptor);
