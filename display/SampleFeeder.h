#pragma once
// The chart's side of a session: each report the session took becomes chart points, and the
// status bar and the time window follow it.
#include "charger/KRVCharger.h"

#include <functional>

class TKRVChart;
class TReception;
class QWidget;

class TSampleFeeder
{
public:
    TSampleFeeder(TKRVChart &Chart, TReception &Reception, QWidget *Owner);
    ~TSampleFeeder();
    TSampleFeeder(const TSampleFeeder &) = delete;
    TSampleFeeder &operator=(const TSampleFeeder &) = delete;

    // Set by the main window: the time window and the status bar.
    std::function<void(std::int64_t Delta)> UpdateChartScroll;
    std::function<void(TLinkState State, bool Force)> UpdatePortStatePanel;
    std::function<void()> UpdateTotalFrameCount;
    std::function<void()> UpdateLostFrameCount;
    // The data box repaints once per row update.
    std::function<void(int ChannelIndex)> RowChanged;

    // A report (ReportPlausible, ReportNewStep). While a kept recording is read back the status
    // bar, the scroll and the data box are left alone; the window brings them up to date once
    // at its end.
    void FrameReceived(TKRVChannel *Sender, std::int32_t Flag, bool Replayed);
    void AddChannelSamples(TKRVChannel *Channel, bool AppendValues);
    static QString WorkingTimeText(const TKRVChannel *Channel);

    // Sample step minus the largest X on the time axis (the shown series, or all when none
    // is shown).
    std::int64_t NewStepDelta(const TKRVCharger &Charger) const;

private:
    // The session was cleared: empty lines, counters and rows.
    void SessionCleared();
    void Call(const std::function<void()> &Handler)
    {
        if (Handler)
            Handler();
    }

    TKRVChart &FChart;
    TReception &FReception;
    QWidget *FOwner = nullptr;
};
