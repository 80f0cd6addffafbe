#pragma once
// The history of charges as the cells view shows it: charges grouped into cells by label, each
// cell's figures, the capacity's fade over the charges shown, and the CSV texts of the history
// and of charges compared. Only charges that ended by going idle (complete) count for the
// figures and the trend; cut ones are listed but say nothing about the cell's capacity.
#include "Charges.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

struct TCell {
    QString Key;                  // LabelKey; empty for an unlabelled cell
    QString Label;                // as the newest charge wrote it; empty for an unlabelled cell
    int Channel = -1;             // an unlabelled cell's channel (0..3)
    QDate Day;                    // and the local day its charges began
    std::vector<TCharge> Charges; // by start
    std::int64_t LastStartedMs = 0;
    // Of the complete charges; none while the cell has none.
    std::optional<std::uint16_t> LastCapacity;
    std::optional<std::uint16_t> BestCapacity;
    std::optional<double> LastPercentOfBest;
};

inline bool IsComplete(const TCharge &Charge) { return Charge.Ending == ceIdle; }

// Cells by label key (labelled ones first, by key), then unlabelled ones by channel and day.
std::vector<TCell> GroupCells(const std::vector<TCharge> &Charges);

// The least-squares line of capacity against start time over the complete charges.
struct TFadeTrend {
    enum TKind : std::uint8_t { ftTooFew, ftNotFalling, ftFalling };
    static constexpr int MinimumCharges = 5;
    static constexpr double EndOfLife = 0.8; // of the best capacity

    TKind Kind = ftTooFew;
    std::int64_t OriginMs = 0; // the time the line's Offset is at
    double Offset = 0;         // mAh at OriginMs
    double PerDay = 0;         // mAh per day
    double Best = 0;
    std::int64_t ReachesEndMs = 0; // when the line meets EndOfLife x Best; ftFalling only

    double At(std::int64_t Ms) const { return Offset + PerDay * double(Ms - OriginMs) / 86'400'000.0; }
};
TFadeTrend FadeTrendOf(const std::vector<TCharge> &Charges);

// One line per charge, after a header: UTF-8, CR LF after every line, times ISO 8601 UTC with
// milliseconds, a label with a comma, quote or line break quoted.
extern const QByteArray HistoryCsvHeader;
QByteArray HistoryCsv(const std::vector<TCharge> &Charges);
// What the CSV calls an ending: idle, closed, adapter lost, ...
QByteArray EndingWord(TChargeEnding Ending);

// Charges overlaid: one row per whole second since their starts at which any has a frame,
// each charge's V, mA and mAh there (its last plausible charging frame within that second), empty where
// it has none. The header names each charge by label and start.
QByteArray CompareCsv(const std::vector<TChargeFrames> &Charges);

// A charge's curve for drawing: hours since its start and the value, from plausible charging frames, at
// most about MaxPoints points (each stretch keeps its lowest and highest value in time order).
struct TCurve {
    std::vector<double> Hours;
    std::vector<double> Volts, MilliAmps, MilliAmpHours;
};
TCurve CurveOf(const TChargeFrames &Charge, std::size_t MaxPoints = 16'384);
