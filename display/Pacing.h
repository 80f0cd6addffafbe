#pragma once
// Widgets that change with every frame at line rate repaint at most a few times a second. They
// share one beat: a repaint that has to wait waits for the next tick of a clock common to all of
// them, so that the chart, its scroll bar, the data box and the status bar are painted and handed
// to the screen together rather than each at a moment of its own. GUI thread only.
#include <QtGlobal>

class QElapsedTimer;

// Milliseconds to wait at Now before showing a change last shown at LastShown, for shows about
// every Interval ms: none after a quiet spell of Interval, else until the first tick of the
// Interval grid that lies at least three quarters of Interval after LastShown (a show lands a
// little after its tick). Kept on the beat, that is one show per Interval. All times in ms of one
// clock.
qint64 PacedWait(qint64 Now, qint64 LastShown, qint64 Interval);
// The same on the clock common to the program, for a show timed by Last; invalid when never shown.
qint64 PacedWait(const QElapsedTimer &Last, qint64 Interval);
