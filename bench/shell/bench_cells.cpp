// The cells view and the compare window with the amounts a user of years meets:
//   CellsViewOpens  — 10,000 charges under 200 labels in a real store, written through the real
//                     recorder; from making the dialog to its lists filled and painted.
//   CompareRepaint  — four charges of seven days each (151,200 frames each) overlaid; one replot.
#include "bench/WindowBenchMain.h"
#include "recordings/Recorder.h"
#include "recordings/RecordingStore.h"
#include "shell/CellsView.h"
#include "shell/CompareChart.h"
#include "shell/StoreWorker.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr std::int64_t T0 = 1'709'598'600'000;
constexpr int Labels = 200;
constexpr int ChargesPerLabel = 50;
constexpr std::uint32_t WeekFrames = 151'200; // a frame every 4 s for 7 days

TRecordedFrame Frame(std::int64_t Ms, std::uint8_t Channel, bool Charging, std::uint16_t MilliAmpHours)
{
    const std::uint8_t idle = 1, charging = 2, plausible = 1;
    return {Ms,
            0,
            std::uint16_t(Charging ? 1400 : 0),
            std::uint16_t(Charging ? 1000 : 0),
            0,
            MilliAmpHours,
            25,
            Channel,
            Charging ? charging : idle,
            plausible};
}

// A store whose recordings hold Labels x ChargesPerLabel charges of two minutes: one recording
// per label, the four channels taking turns.
std::unique_ptr<TStoreWorker> StoreWithCharges(const QString &Path)
{
    {
        TRecordingStore maker;
        maker.Open(Path);
    }
    std::int64_t clock = 0;
    TRecorder recorder(Path, nullptr, {60'000, 2000, [&clock] { return clock; }});
    for (int label = 0; label < Labels; ++label) {
        clock = 0;
        // Each label's recording starts one day after the previous one, but the recorder's clock
        // restarts at zero, so every recording runs on the same relative timeline.
        recorder.Begin({T0 + label * 86'400'000LL, 1, QStringLiteral("/dev/ttyUSB0"), 0, {}});
        for (int channel = 0; channel < RecordedChannels; ++channel)
            recorder.SetDescription(channel, QStringLiteral("Cell %1").arg(label));
        for (int charge = 0; charge < ChargesPerLabel; ++charge) {
            // Channels rotate by charge index, and capacity falls by 1 per charge: charge 0 ends
            // at 2000, charge 49 at 1951.
            const auto channel = std::uint8_t(charge % RecordedChannels);
            const auto capacity = std::uint16_t(2000 - charge);
            // Three charging frames carry capacity * at / 120000 (0, 1000 and 2000 for capacity
            // 2000), with the clock moving 60 s after each, then one idle frame with the full
            // capacity and 1 s more.
            for (std::int64_t at : {0, 60'000, 120'000}) {
                recorder.Push(Frame(0, channel, true, std::uint16_t(capacity * at / 120'000)));
                clock += 60'000;
            }
            recorder.Push(Frame(0, channel, false, capacity));
            clock += 1000;
        }
        recorder.End();
    }
    // Flush comes after the last End and before the store is reopened for reading.
    recorder.Flush();
    auto store = std::make_unique<TRecordingStore>();
    store->Open(Path);
    // The worker takes ownership of the reading store.
    return std::make_unique<TStoreWorker>(std::move(store));
}

void CellsViewOpens(benchmark::State &State)
{
    QTemporaryDir folder;
    std::unique_ptr<TStoreWorker> worker = StoreWithCharges(folder.filePath(QStringLiteral("recordings.sqlite")));
    std::size_t charges = 0;
    for (auto _ : State) {
        TfrmCells view(*worker, {}, nullptr);
        view.show();
        // WaitForMoreEvents blocks between events rather than spinning while the view loads.
        while (view.Loading())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        view.repaint();
        // The count is reset each iteration, so the counters describe the last opening; with 200
        // labels of 50 charges it should be 10,000, and labels reads 0 if nothing loaded.
        charges = 0;
        for (const TCell &cell : view.Cells())
            charges += cell.Charges.size();
    }
    State.counters["charges"] = double(charges);
    State.counters["labels"] = double(charges ? Labels : 0);
}
BENCHMARK(CellsViewOpens)->Unit(benchmark::kMillisecond)->UseRealTime();

void CompareRepaint(benchmark::State &State)
{
    std::vector<TChargeFrames> week(4);
    for (std::size_t i = 0; i < week.size(); ++i) {
        week[i].Charge.Label = QStringLiteral("Cell %1").arg(i);
        week[i].Charge.StartedMs = T0;
        week[i].Charge.Capacity = 2000;
        // Frames are 4 s apart, current cycles through 1200 to 1699 with a per-charge offset so
        // the four curves differ, and the capacity word grows to 151199 / 60 = 2519 by the last
        // frame.
        for (std::uint32_t f = 0; f < WeekFrames; ++f)
            week[i].Frames.push_back({T0 + f * 4000LL, f, std::uint16_t(1200 + (f + 97 * i) % 500),
                                      std::uint16_t(900 + i * 30 + f % 7), 0, std::uint16_t(f / 60), 25, 0, 2, 1});
    }
    // The chart is built, filled and shown once outside the loop, so only the replot is timed.
    TCompareChart chart;
    chart.resize(1280, 800);
    chart.SetCharges(week);
    chart.show();
    for (auto _ : State)
        chart.replot(QCustomPlot::rpImmediateRefresh);
    // Four charges of 151,200 frames give 604,800 frames per replot.
    State.counters["frames"] = double(week.size() * WeekFrames);
}
BENCHMARK(CompareRepaint)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) { return RunWindowBenchmarks(argc, argv); }
