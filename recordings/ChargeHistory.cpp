/*
 * Derives the cells view's figures and its exports from recorded charges. GroupCells files each
 * charge under its label key, or under channel and local start day when it has no label. Summarise
 * then orders each cell and takes its figures from the complete charges only. FadeTrendOf fits a
 * least-squares line of capacity against days. HistoryCsv and CompareCsv build CSV bytes. CurveOf
 * thins a charge's charging frames to a bounded set of points that keeps their extremes. None of
 * these functions keeps state between calls.
 */
#include "ChargeHistory.h"

#include "FullCsv.h"
#include "charger/DataPicket.h"
#include "charger/KRVChannel.h"

#include <QDateTime>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <tuple>

namespace {

constexpr double DayMs = 86'400'000.0;
constexpr double HourMs = 3'600'000.0;

QByteArray IsoUtc(std::int64_t Ms)
{
    // Latin-1 is enough here because the ISO date text is plain ASCII.
    return QDateTime::fromMSecsSinceEpoch(Ms, Qt::UTC).toString(Qt::ISODateWithMs).toLatin1();
}

// A frame that shows the charge: plausible and charging. The idle frame that ends a charge has
// no voltage or current to show, only the capacity the charge already carries.
bool Charging(const TRecordedFrame &Frame)
{
    return (Frame.Flag & ReportPlausible) != 0 && Frame.State == static_cast<std::uint8_t>(csWorking);
}

// Needs a non-empty cell, which GroupCells guarantees because a cell exists only once a charge was
// added to it. Sorting ties by Id keeps the order stable for charges that started at the same
// time.
void Summarise(TCell &Cell)
{
    std::sort(Cell.Charges.begin(), Cell.Charges.end(), [](const TCharge &A, const TCharge &B) {
        return std::tie(A.StartedMs, A.Id) < std::tie(B.StartedMs, B.Id);
    });
    Cell.LastStartedMs = Cell.Charges.back().StartedMs;
    if (!Cell.Key.isEmpty())
        Cell.Label = Cell.Charges.back().Label;
    for (const TCharge &charge : Cell.Charges) {
        if (!IsComplete(charge))
            continue;
        Cell.LastCapacity = charge.Capacity;
        Cell.BestCapacity = std::max(Cell.BestCapacity.value_or(0), charge.Capacity);
    }
    // LastCapacity set implies BestCapacity set, and a best of 0 is skipped to avoid dividing by
    // zero. Example: last 1800 and best 2000 give 90%.
    if (Cell.LastCapacity && *Cell.BestCapacity > 0)
        Cell.LastPercentOfBest = 100.0 * *Cell.LastCapacity / *Cell.BestCapacity;
}

} // namespace

std::vector<TCell> GroupCells(const std::vector<TCharge> &Charges)
{
    // The ordered maps give the output order: labelled cells by key, then unlabelled cells by
    // channel and then day.
    std::map<QString, TCell> labelled;
    std::map<std::pair<int, QDate>, TCell> unlabelled;
    for (const TCharge &charge : Charges) {
        const QString key = LabelKey(charge.Label);
        TCell *cell = nullptr;
        if (!key.isEmpty()) {
            cell = &labelled[key];
            cell->Key = key;
        } else {
            // The day is the local calendar day of the start.
            const QDate day = QDateTime::fromMSecsSinceEpoch(charge.StartedMs).date();
            cell = &unlabelled[{charge.Channel, day}];
            cell->Channel = charge.Channel;
            cell->Day = day;
        }
        cell->Charges.push_back(charge);
    }
    std::vector<TCell> cells;
    cells.reserve(labelled.size() + unlabelled.size());
    for (auto &[key, cell] : labelled)
        cells.push_back(std::move(cell));
    for (auto &[key, cell] : unlabelled)
        cells.push_back(std::move(cell));
    for (TCell &cell : cells)
        Summarise(cell);
    return cells;
}

TFadeTrend FadeTrendOf(const std::vector<TCharge> &Charges)
{
    TFadeTrend trend;
    std::vector<const TCharge *> complete;
    for (const TCharge &charge : Charges)
        if (IsComplete(charge))
            complete.push_back(&charge);
    // Fewer than MinimumCharges complete charges leave Kind at ftTooFew with all figures zero.
    if (int(complete.size()) < TFadeTrend::MinimumCharges)
        return trend;
    // Days from the first start keep the sums well inside a double's precision.
    trend.OriginMs = complete.front()->StartedMs;
    for (const TCharge *charge : complete)
        trend.OriginMs = std::min(trend.OriginMs, charge->StartedMs);
    const double n = double(complete.size());
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const TCharge *charge : complete) {
        const double x = double(charge->StartedMs - trend.OriginMs) / DayMs;
        const double y = charge->Capacity;
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
        trend.Best = std::max(trend.Best, y);
    }
    const double spread = n * sxx - sx * sx;
    // If every charge started at the same moment the spread is 0. The slope is then set to 0 and
    // the trend counts as not falling.
    trend.PerDay = spread > 0 ? (n * sxy - sx * sy) / spread : 0;
    trend.Offset = (sy - trend.PerDay * sx) / n;
    if (trend.PerDay >= 0) {
        trend.Kind = TFadeTrend::ftNotFalling;
        return trend;
    }
    trend.Kind = TFadeTrend::ftFalling;
    // Solves Offset + PerDay × days = 0.8 × Best. Example: Best 2000, Offset 1950 and PerDay -0.5
    // give (1600 - 1950) / -0.5 = 700 days after OriginMs.
    const double days = (TFadeTrend::EndOfLife * trend.Best - trend.Offset) / trend.PerDay;
    trend.ReachesEndMs = trend.OriginMs + std::llround(days * DayMs);
    return trend;
}

const QByteArray HistoryCsvHeader =
    QByteArrayLiteral("Label,#,Start,End,s,mAh,Wh,Peak V,Final V,Drop mV,Temperature,End reason,Recording");

QByteArray EndingWord(TChargeEnding Ending)
{
    switch (Ending) {
    case ceRunning:
        return "running";
    case ceIdle:
        return "idle";
    case ceClosed:
        return "closed";
    case ceAdapterLost:
        return "adapter lost";
    case ceCleared:
        return "cleared";
    case ceProgramEnded:
        return "program ended";
    }
    // Reached only for a value outside the listed endings.
    return "unknown";
}

QByteArray HistoryCsv(const std::vector<TCharge> &Charges)
{
    QByteArray text = HistoryCsvHeader + "\r\n";
    for (const TCharge &charge : Charges) {
        char numbers[160];
        // The channel is written one-based, so channel 0 appears as 1.
        std::snprintf(numbers, sizeof numbers, ",%u,", unsigned(charge.Channel) + 1);
        text += CsvField(charge.Label) + numbers + IsoUtc(charge.StartedMs) + ',' + IsoUtc(charge.EndedMs);
        // The fields follow the header order. Millivolts are written as volts with three decimals,
        // so 4187 becomes 4.187.
        const int n =
            std::snprintf(numbers, sizeof numbers, ",%lld,%u,%.3f,%u.%03u,%u.%03u,%d,%u,",
                          (long long)(charge.DurationMs() / 1000), unsigned(charge.Capacity), charge.EnergyWh,
                          charge.PeakMilliVolts / 1000u, charge.PeakMilliVolts % 1000u, charge.FinalMilliVolts / 1000u,
                          charge.FinalMilliVolts % 1000u, charge.DropMilliVolts(), unsigned(charge.MaxTemperature));
        // Only the n bytes snprintf wrote are appended.
        text.append(numbers, n);
        text += EndingWord(charge.Ending) + ',' + QByteArray::number(qlonglong(charge.Recording)) + "\r\n";
    }
    return text;
}

QByteArray CompareCsv(const std::vector<TChargeFrames> &Charges)
{
    // The first column holds whole seconds since each charge's own start, followed by V, mA and
    // mAh columns per charge.
    QByteArray text = "s";
    for (const TChargeFrames &charge : Charges) {
        // An unlabelled charge by its channel's number.
        const TCharge &c = charge.Charge;
        const QString label = c.Label.isEmpty() ? QStringLiteral("#%1").arg(c.Channel + 1) : c.Label;
        const QString name = label + QLatin1Char(' ') + QString::fromLatin1(IsoUtc(c.StartedMs));
        for (const char *unit : {" V", " mA", " mAh"})
            text += ',' + CsvField(name + QLatin1String(unit));
    }
    text += "\r\n";
    // Second -> per charge the last plausible frame within it.
    std::map<std::int64_t, std::vector<const TRecordedFrame *>> rows;
    for (std::size_t i = 0; i < Charges.size(); ++i) {
        for (const TRecordedFrame &frame : Charges[i].Frames) {
            // Frames that are not charging, or that come before the charge's start, are skipped.
            if (!Charging(frame) || frame.WallMs < Charges[i].Charge.StartedMs)
                continue;
            // The division truncates the non-negative offset to its second. A later frame in the
            // same second overwrites an earlier one.
            auto &row = rows[(frame.WallMs - Charges[i].Charge.StartedMs) / 1000];
            row.resize(Charges.size(), nullptr);
            row[i] = &frame;
        }
    }
    for (const auto &[second, row] : rows) {
        text += QByteArray::number(qlonglong(second));
        for (const TRecordedFrame *frame : row) {
            char numbers[64];
            const int n = frame ? std::snprintf(numbers, sizeof numbers, ",%u.%03u,%u,%u", frame->MilliVolts / 1000u,
                                                frame->MilliVolts % 1000u, unsigned(frame->MilliAmps),
                                                unsigned(frame->MilliAmpHours))
                                : std::snprintf(numbers, sizeof numbers, ",,,");
            text.append(numbers, n);
        }
        text += "\r\n";
    }
    return text;
}

TCurve CurveOf(const TChargeFrames &Charge, std::size_t MaxPoints)
{
    std::vector<const TRecordedFrame *> frames;
    frames.reserve(Charge.Frames.size());
    for (const TRecordedFrame &frame : Charge.Frames)
        if (Charging(frame))
            frames.push_back(&frame);
    TCurve curve;
    auto add = [&](const TRecordedFrame &Frame) {
        curve.Hours.push_back(double(Frame.WallMs - Charge.Charge.StartedMs) / HourMs);
        curve.Volts.push_back(Frame.MilliVolts / 1000.0);
        curve.MilliAmps.push_back(Frame.MilliAmps);
        curve.MilliAmpHours.push_back(Frame.MilliAmpHours);
    };
    // Each stretch gives up to six frames: the lowest and highest of each value.
    constexpr std::size_t PerStretch = 6;
    // Example: 100000 frames with MaxPoints 16384 give 2730 stretches, each 37 frames long. That
    // makes 2703 stretches of at most 6 points, 16218 at most.
    const std::size_t stretches = std::max<std::size_t>(1, MaxPoints / PerStretch);
    if (frames.size() <= MaxPoints) {
        for (const TRecordedFrame *frame : frames)
            add(*frame);
        return curve;
    }
    const std::size_t length = (frames.size() + stretches - 1) / stretches;
    for (std::size_t first = 0; first < frames.size(); first += length) {
        const std::size_t end = std::min(frames.size(), first + length);
        std::array<std::size_t, PerStretch> keep{};
        // Every slot starts at the stretch's first frame, and only strictly lower or higher values
        // move it, so ties keep the earliest frame.
        keep.fill(first);
        for (std::size_t i = first; i < end; ++i) {
            const TRecordedFrame &f = *frames[i];
            auto lower = [&](std::size_t &At, auto Field) {
                if (f.*Field < frames[At]->*Field)
                    At = i;
            };
            auto higher = [&](std::size_t &At, auto Field) {
                if (f.*Field > frames[At]->*Field)
                    At = i;
            };
            lower(keep[0], &TRecordedFrame::MilliVolts);
            higher(keep[1], &TRecordedFrame::MilliVolts);
            lower(keep[2], &TRecordedFrame::MilliAmps);
            higher(keep[3], &TRecordedFrame::MilliAmps);
            lower(keep[4], &TRecordedFrame::MilliAmpHours);
            higher(keep[5], &TRecordedFrame::MilliAmpHours);
        }
        // Sorting puts the kept frames in time order. Removing duplicates drops a frame that is
        // the extreme of several values at once.
        std::sort(keep.begin(), keep.end());
        const auto unique = std::unique(keep.begin(), keep.end());
        for (auto at = keep.begin(); at != unique; ++at)
            add(*frames[*at]);
    }
    return curve;
}
