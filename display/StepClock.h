#pragma once

#include <QDateTime>

#include <cstdint>
#include <functional>
#include <vector>

// The wall-clock time at which each sample step began, for the chart's read-out: four bytes a
// step, seconds after the first step of the recording.
class TStepClock
{
public:
    bool Knows(std::int64_t Step) const { return Step >= 0 && Step < static_cast<std::int64_t>(FSeconds.size()); }
    // Step began at the time Milliseconds after the epoch; a step already known keeps its
    // time, skipped steps take this one.
    void Record(std::uint32_t Step, qint64 Milliseconds);
    void Clear();
    // The time Step began; invalid for a step not recorded.
    QDateTime TimeOf(std::int64_t Step) const;
    // Visit(step, minutes) for each recorded step from First to Last, in order, with the local
    // time of day in minutes at which it began.
    void VisitLocalMinutes(std::int64_t First, std::int64_t Last,
                           const std::function<void(std::int64_t, std::uint32_t)> &Visit) const;
    std::size_t Count() const { return FSeconds.size(); }

private:
    qint64 FOrigin = 0;                  // milliseconds after the epoch
    std::vector<std::uint32_t> FSeconds; // by step
};
