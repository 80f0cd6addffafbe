#pragma once
// Recordings with charges written through the real recorder on a fake clock, so that a store
// holds charges with known figures at once, without waiting for the time they span.
#include "recordings/Recorder.h"

#include <memory>

class TChargeRecorder
{
public:
    // Commits every 20 ms of real time, on its own thread, into the database at Path.
    explicit TChargeRecorder(const QString &DatabasePath);
    ~TChargeRecorder();
    TRecorder &Recorder() { return *FRecorder; }

    // Begins a recording at WallMs (UTC ms) with these descriptions.
    void Begin(std::int64_t WallMs, const std::array<QString, RecordedChannels> &Descriptions = {});
    // The frame at its own WallMs: the fake clock moves there first.
    void Push(const TRecordedFrame &Frame);
    // A charge of DurationMs (at least 10 s) from StartMs: a charging frame every 5 s, the voltage
    // rising to PeakMv at about four fifths of the time and falling to FinalMv, 1000 mA, the
    // capacity rising to Capacity; then an idle frame (ceIdle) or the recording's end with Ending.
    // Begins a recording at StartMs when none is going; the channel's description becomes Label.
    void RecordCharge(int Channel, const QString &Label, std::int64_t StartMs, std::int64_t DurationMs,
                      std::uint16_t Capacity, std::uint16_t PeakMv, std::uint16_t FinalMv,
                      TChargeEnding Ending = ceIdle);
    // Ends the recording (when going) and waits until everything is committed.
    void End(TChargeEnding Why = ceClosed);

private:
    std::int64_t FNow = 0;
    std::int64_t FBeganWall = 0;
    std::int64_t FBeganClock = 0;
    std::uint32_t FStep = 0;
    std::unique_ptr<TRecorder> FRecorder;
};
