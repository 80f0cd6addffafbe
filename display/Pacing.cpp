/*
 * Computes how long a paced repaint waits so that shows of all paced widgets land on one grid of
 * Interval ticks.
 */
#include "Pacing.h"

#include <QElapsedTimer>

#include <algorithm>

qint64 PacedWait(qint64 Now, qint64 LastShown, qint64 Interval)
{
    if (Interval <= 0 || Now - LastShown >= Interval)
        return 0;
    const qint64 earliest = LastShown + Interval * 3 / 4;
    // Rounds up to the grid: Interval 100, LastShown 1030 and Now 1050 give earliest 1105, tick
    // 1200 and a wait of 150.
    return std::max<qint64>(0, (earliest + Interval - 1) / Interval * Interval - Now);
}

qint64 PacedWait(const QElapsedTimer &Last, qint64 Interval)
{
    static const QElapsedTimer Clock = [] {
        QElapsedTimer clock;
        clock.start();
        return clock;
    }();
    if (!Last.isValid())
        return 0;
    const qint64 now = Clock.elapsed();
    return PacedWait(now, now - Last.elapsed(), Interval);
}
