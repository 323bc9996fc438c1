#pragma once

// The latest moment the process may still be running once a quit began.
//
// A quit normally ends by itself: the features stop, the windows close, main
// returns. But a worker stuck in a library call (a hung file system, a
// calendar file the library cannot finish with) would make a thread pool wait
// for it forever, and a GUI thread busy with something huge never reads the
// quit signal at all. A watcher thread, started once, ends the process when
// the deadline passes, leaving such workers behind.
namespace QuitDeadline {

// A quit signal ends the process within this time, whatever a worker or the
// GUI thread is doing.
constexpr int afterSignalMs = 900;
// A quit from the menu gets this long for its stop steps and clean-up.
constexpr int afterQuitMs = 3000;

// Starts the watcher thread; later calls do nothing. Returns false when it
// could not be started (the quit then waits for its workers as before).
bool start();

// The process ends `ms` from now unless it ended before; an earlier deadline
// stays. Safe to call from a signal handler; does nothing before start().
void arm(int ms);

// A file the normal quit removes (the instance lock) that an ended-at-the-
// deadline process removes too. Call before arming; one file.
void removeWhenEnding(const QString& path);

} // namespace QuitDeadline
