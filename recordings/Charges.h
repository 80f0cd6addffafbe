#pragma once
// A charge: one channel's stretch from going to charging until it goes idle again, or until its
// recording ends (port closed, adapter lost for good, data cleared, program ended), lasting at
// least a minute. The writer thread follows each recording's frames with a TChargeTracker and
// stores the charges beside the frames; the end-of-charge notice follows the same rule.
#include "RecordingTypes.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// A charge shorter than this is a flicker or a cell taken out at once: neither kept nor noticed.
inline constexpr std::int64_t ChargeMinimumMs = 60'000;

// How a charge ended. Stored as this number.
enum class TChargeEnding : std::uint8_t {
    ceRunning,      // still charging
    ceIdle,         // the channel went idle: the charger finished (or the cell was taken out)
    ceClosed,       // the port was closed
    ceAdapterLost,  // the adapter was unplugged and not plugged in again
    ceCleared,      // the user cleared the data
    ceProgramEnded, // the program ended (or stopped without closing) while it charged
};
using enum TChargeEnding;

struct TCharge {
    std::int64_t Id = 0;        // its row in the store, 0 before it is stored
    std::int64_t Recording = 0; // recording.id
    std::uint8_t Channel = 0;   // 0..3
    QString Label;              // the channel's description at the end, trimmed; empty: none
    std::int64_t StartedMs = 0; // UTC wall clock of the first charging frame
    std::int64_t EndedMs = 0;   // of the frame that ended it, or the last one seen
    std::uint16_t Capacity = 0; // final capacity, mAh
    std::uint16_t Minutes = 0;  // the charger's working time at the end
    double EnergyWh = 0;        // sum of V x I x time over plausible frames
    std::uint16_t PeakMilliVolts = 0;
    std::uint16_t FinalMilliVolts = 0;
    std::uint16_t MaxTemperature = 0; // the temperature word as sent; its unit is unknown
    TChargeEnding Ending = ceRunning;

    std::int64_t DurationMs() const { return EndedMs - StartedMs; }
    // The negative delta-V a full NiMH cell shows: peak minus final, never below 0.
    int DropMilliVolts() const { return PeakMilliVolts > FinalMilliVolts ? PeakMilliVolts - FinalMilliVolts : 0; }
    friend bool operator==(const TCharge &, const TCharge &) = default;
};

// Follows one recording's frames, in report order, and finds its charges. Only plausible frames
// count (a frame that failed the check says nothing about the charge). Not thread-safe; the
// writer's thread keeps one per recording in progress.
class TChargeTracker
{
public:
    void SetRecording(std::int64_t Id);
    // The channel's description now; a charge takes the one it has when it ends.
    void SetLabel(int Channel, const QString &Description);
    void Push(const TRecordedFrame &Frame);
    // The recording ends, its last frame at AtMs (wall clock): charges still running end with Why.
    void End(TChargeEnding Why, std::int64_t AtMs);

    // Every charge of at least a minute so far, in the order they reached a minute (so by start
    // on each channel); a running one is last for its channel, with Ending ceRunning. The end
    // of a charge cut short is the last frame seen.
    const std::vector<TCharge> &Charges() const { return FCharges; }
    std::vector<TCharge> &Charges() { return FCharges; }
    // Drops the charges that ended, for a follower that only wants those in progress.
    void ForgetEnded();
    // Called once for each charge that ends having lasted a minute.
    std::function<void(const TCharge &Charge)> OnFinished;

private:
    struct TRunning;
    void Finish(TRunning &Running, TChargeEnding Why);
    struct TRunning {
        bool Charging = false;
        std::optional<std::size_t> Index; // in FCharges, once a minute long
        TCharge Charge;
        std::int64_t LastMs = 0; // for the energy's time step
    };
    std::int64_t FRecording = 0;
    std::array<QString, RecordedChannels> FLabels;
    std::array<TRunning, RecordedChannels> FRunning{};
    std::vector<TCharge> FCharges;
};

// The charges of a whole recording, as the tracker would have found them while it was written.
// An unfinished recording's running charges end with ceProgramEnded, an ended one's with
// ceClosed (why it ended was not kept before charges were).
std::vector<TCharge> ChargesOf(const TStoredRecording &Recording);

// A charge with its channel's frames from its start to its end, for comparing charges.
struct TChargeFrames {
    TCharge Charge;
    std::vector<TRecordedFrame> Frames;
};

// The key labels are matched by: case and surrounding spaces do not count ("a1 " is "A1").
QString LabelKey(const QString &Label);
