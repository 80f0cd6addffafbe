#include "StepClock.h"

#include <algorithm>

void TStepClock::Record(std::uint32_t Step, qint64 Milliseconds)
{
    if (Step < FSeconds.size())
        return;
    if (FSeconds.empty())
        FOrigin = Milliseconds;
    // A clock set back during the recording gives the steps after it the time of the one before.
    const std::int64_t seconds =
        std::max<std::int64_t>((Milliseconds - FOrigin) / 1000, FSeconds.empty() ? 0 : FSeconds.back());
    FSeconds.resize(std::size_t(Step) + 1, static_cast<std::uint32_t>(std::min<std::int64_t>(seconds, UINT32_MAX)));
}

void TStepClock::Clear()
{
    FSeconds.clear();
    FSeconds.shrink_to_fit();
    FOrigin = 0;
}

QDateTime TStepClock::TimeOf(std::int64_t Step) const
{
    if (!Knows(Step))
        return {};
    return QDateTime::fromMSecsSinceEpoch(FOrigin + 1000 * qint64(FSeconds[static_cast<std::size_t>(Step)]));
}

void TStepClock::VisitLocalMinutes(std::int64_t First, std::int64_t Last,
                                   const std::function<void(std::int64_t, std::uint32_t)> &Visit) const
{
    First = std::max<std::int64_t>(First, 0);
    Last = std::min<std::int64_t>(Last, static_cast<std::int64_t>(FSeconds.size()) - 1);
    if (First > Last)
        return;
    // One offset from UTC for the stretch: a change of summer time within it moves no label
    // worth the cost of converting every step.
    constexpr qint64 Day = 24 * 60;
    const qint64 offset = TimeOf(First).offsetFromUtc() / 60;
    for (std::int64_t step = First; step <= Last; ++step) {
        const qint64 minutes = (FOrigin / 1000 + FSeconds[static_cast<std::size_t>(step)]) / 60 + offset;
        Visit(step, static_cast<std::uint32_t>(((minutes % Day) + Day) % Day));
    }
}
