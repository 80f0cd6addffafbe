/*
 * Turns each channel report from the reception into chart points and keeps the status bar, the
 * chart's scroll and the data box in step with it. The constructor points the chart at the
 * reception's export lines, step clock and notes, and it subscribes to the reception's note, frame
 * and clear signals. The destructor resets those chart pointers. A frame first appends its values
 * to the series, which are found by value token and then by channel index. Only a frame that is
 * not replayed then reaches the main window's optional callbacks. Clearing empties every series
 * and refreshes the counters, the scroll and the row.
 */
#include "SampleFeeder.h"

#include "ChartTickers.h"
#include "KRVChart.h"
#include "Reception.h"
#include "resources/Texts.h"
#include "settings/Constant.h"
#include "settings/TextFormat.h"

#include <cmath>
#include <stdexcept>

TSampleFeeder::TSampleFeeder(TKRVChart &Chart, TReception &Reception, QWidget *Owner)
    : FChart(Chart), FReception(Reception), FOwner(Owner)
{
    // The read-out finds the capacities of a step among the recorded updates.
    FChart.Records = &FReception.ExportLines;
    FChart.StepClock = &FReception.StepClock;
    FChart.Notes = &FReception.Notes();
    // A new note only needs a repaint, because the chart reads the notes through the pointer set
    // above.
    QObject::connect(&FReception, &TReception::NoteAdded, Owner, [this] { FChart.QueueRepaint(); });
    QObject::connect(
        &FReception, &TReception::FrameReceived, Owner,
        [this](TKRVChannel *Sender, std::int32_t Flag, bool, bool Replayed) { FrameReceived(Sender, Flag, Replayed); });
    QObject::connect(&FReception, &TReception::SessionCleared, Owner, [this] { SessionCleared(); });
}

TSampleFeeder::~TSampleFeeder()
{
    // The chart keeps raw pointers into the reception, so they are reset to null together with the
    // link the constructor made.
    FChart.Records = nullptr;
    FChart.StepClock = nullptr;
    FChart.Notes = nullptr;
}

// Series without a graph are skipped. If none is left, largest stays 0 and the delta is the whole
// sample count. Example: SampleCount 120 and largest X 117.6 give trunc 117, so the delta is 3.
std::int64_t TSampleFeeder::NewStepDelta(const TKRVCharger &Charger) const
{
    double shownMax = 0;
    double allMax = 0;
    bool anyShown = false;
    for (const std::unique_ptr<TChartSeries> &series : FChart.Series) {
        if (!series->Graph())
            continue;
        const double x = series->MaxX();
        allMax = std::max(allMax, x);
        if (series->Active()) {
            anyShown = true;
            shownMax = std::max(shownMax, x);
        }
    }
    const double largest = anyShown ? shownMax : allMax;
    return static_cast<std::int64_t>(Charger.SampleCount()) - static_cast<std::int64_t>(std::trunc(largest));
}

void TSampleFeeder::FrameReceived(TKRVChannel *Sender, std::int32_t Flag, bool Replayed)
{
    TKRVCharger *charger = Sender->GetCharger();
    const bool newStep = (Flag & ReportNewStep) != 0;
    // The gap is measured before this frame's samples are added, so it reflects the axis as it
    // stood before the frame.
    const std::int64_t delta = newStep ? NewStepDelta(*charger) : 0;
    AddChannelSamples(Sender, (Flag & ReportPlausible) != 0);
    // A replayed frame still adds its samples, but it leaves the row, the status panels and the
    // scroll alone.
    if (Replayed)
        return;
    if (RowChanged)
        RowChanged(Sender->Index());

    auto updateStatus = [&] {
        if (UpdatePortStatePanel)
            UpdatePortStatePanel(charger->LinkState(), true);
        Call(UpdateTotalFrameCount);
        Call(UpdateLostFrameCount);
    };
    auto scroll = [&] {
        if (UpdateChartScroll)
            UpdateChartScroll(delta);
    };
    // In single frame mode the status follows every frame and the scroll follows only a new step.
    // In other modes both follow only a new step, with the scroll first, and a frame without a new
    // step updates neither.
    if (charger->FrameMode() == fmSingle) {
        updateStatus();
        if (newStep)
            scroll();
    } else if (newStep) {
        scroll();
        updateStatus();
    }
}

// The i-th value token uses the i-th series group, and the channel's index picks the series within
// it. A missing group or series throws and is caught for that token alone. The warning names the
// channel one-based and the token, and the loop moves on to the next token.
void TSampleFeeder::AddChannelSamples(TKRVChannel *Channel, bool AppendValues)
{
    const std::uint32_t step = Channel->GetCharger()->SampleCount();
    bool changed = false;
    const TValueTokenList &kinds = FReception.AxisValueTokens;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        const TValueToken kind = kinds[i];
        try {
            if (i >= FChart.SeriesGroups.size())
                throw std::out_of_range("no series group");
            const std::vector<TChartSeries *> &group = FChart.SeriesGroups[i];
            const auto position = static_cast<std::size_t>(Channel->Index());
            if (position >= group.size())
                throw std::out_of_range("no series for the channel");
            TChartSeries &series = *group[position];
            // The lookups above still run for a frame that is not plausible, so a missing series
            // is reported even when nothing is appended.
            if (!AppendValues)
                continue;
            const bool working = Channel->State == csWorking;
            // Capacity is a bar value and is set even when the channel is not working. Its marks
            // show while the capacity is positive or the channel works.
            if (kind == vtCapacity) {
                series.SetBarValue(Channel->GetValue(vtCapacity));
                series.SetMarksVisible(series.BarValue() > 0 || working);
                changed = true;
            } else if (working) {
                const double value = Channel->GetValue(kind);
                // The unload voltage is divided by 1000, so 12345 becomes 12.345. Other values
                // pass through unchanged, and only a working channel adds points.
                series.AddPoint(step, kind == vtUnLoadVoltage ? value / 1000.0 : value,
                                Channel->GetValue(vtWorkingTime));
                changed = true;
            }
        } catch (const std::exception &) {
            ShowWarning(
                FOwner,
                FormatText(LoadStr(TTextId::CurveAccessError), {static_cast<long long>(Channel->Index()) + 1,
                                                                ValueTokenNames[static_cast<std::size_t>(kind)]}),
                LoadStr(TTextId::AppTitle));
        }
    }
    // The chart is repainted at most once per frame, and only when some series changed.
    if (changed)
        FChart.QueueDataRepaint();
}

QString TSampleFeeder::WorkingTimeText(const TKRVChannel *Channel)
{
    return WorkingTimeLabel(Channel->GetValue(vtWorkingTime));
}

// The counters are redrawn from the charger, each series is emptied, the scroll gets a zero delta,
// and the row callback gets -1 rather than a channel index.
void TSampleFeeder::SessionCleared()
{
    Call(UpdateTotalFrameCount);
    Call(UpdateLostFrameCount);
    for (const std::unique_ptr<TChartSeries> &series : FChart.Series)
        series->Clear();
    if (UpdateChartScroll)
        UpdateChartScroll(0);
    FChart.QueueRepaint();
    if (RowChanged)
        RowChanged(-1);
}
