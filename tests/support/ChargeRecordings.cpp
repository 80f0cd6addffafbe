/*
 * Drives a real TRecorder whose clock is the fake FNow, which moves only when Push hands it a
 * frame, so charges spanning minutes are recorded at once. Begin fixes the pair (wall time, fake
 * clock) that every later frame's time is measured from. RecordCharge begins a recording if none
 * is open, synthesizes a charge's frames through Push and ends with an idle frame or with End. End
 * and the destructor flush, so the database holds every frame once they return.
 */
#include "ChargeRecordings.h"

TChargeRecorder::TChargeRecorder(const QString &DatabasePath)
    : FRecorder(std::make_unique<TRecorder>(DatabasePath, nullptr, TRecorderTiming{20, 2000, [this] { return FNow; }}))
{}

TChargeRecorder::~TChargeRecorder()
{
    // The recorder's clock lambda reads this object's FNow, so the recorder is ended and destroyed
    // here, before anything else of this object goes.
    End();
    FRecorder.reset();
}

void TChargeRecorder::Begin(std::int64_t WallMs, const std::array<QString, RecordedChannels> &Descriptions)
{
    FBeganWall = WallMs;
    FBeganClock = FNow;
    TRecordingStart start;
    start.StartedMs = WallMs;
    start.ComNumber = 3;
    start.Device = QStringLiteral("/dev/ttyUSB0");
    start.Descriptions = Descriptions;
    FRecorder->Begin(start);
}

void TChargeRecorder::Push(const TRecordedFrame &Frame)
{
    // Frame time is mapped onto the fake clock relative to Begin and never moves back: begun at
    // wall 1000 with clock 0, a frame at wall 6000 sets FNow to 5000.
    FNow = std::max(FNow, FBeganClock + (Frame.WallMs - FBeganWall));
    // Keeps FStep above every step pushed, so synthesized steps continue after frames pushed
    // directly.
    FStep = std::max(FStep, Frame.Step + 1);
    FRecorder->Push(Frame);
}

void TChargeRecorder::RecordCharge(int Channel, const QString &Label, std::int64_t StartMs, std::int64_t DurationMs,
                                   std::uint16_t Capacity, std::uint16_t PeakMv, std::uint16_t FinalMv,
                                   TChargeEnding Ending)
{
    if (!FRecorder->IsRecording())
        Begin(StartMs);
    FRecorder->SetDescription(Channel, Label);
    // A frame every 5 s, one of them at the peak.
    constexpr std::int64_t Every = 5000;
    // A multiple of 5000 at or below four fifths of the charge, at least 5000, so one loop frame
    // falls on the peak: 60000 ms gives 48000/5000 = 9, so 45000.
    const std::int64_t peakAt = std::max(DurationMs * 4 / 5 / Every, std::int64_t(1)) * Every;
    // Voltage starts at 85% of the peak: 4200 mV gives 3570.
    const int startMv = PeakMv * 17 / 20;
    TRecordedFrame frame;
    frame.Channel = static_cast<std::uint8_t>(Channel);
    frame.Flag = 3;
    frame.State = 2;
    frame.MilliAmps = 1000;
    // Stops a second short so the final-figures frame is later than every loop frame.
    for (std::int64_t at = 0; at < DurationMs - 1000; at += Every) {
        const int mv = at <= peakAt ? startMv + int((PeakMv - startMv) * at / peakAt)
                                    : PeakMv - int((PeakMv - FinalMv) * (at - peakAt) / (DurationMs - peakAt));
        frame.WallMs = StartMs + at;
        frame.Step = FStep++;
        frame.MilliVolts = static_cast<std::uint16_t>(mv);
        frame.MilliAmpHours = static_cast<std::uint16_t>(Capacity * at / DurationMs);
        frame.Minutes = static_cast<std::uint16_t>(at / 60'000);
        frame.Temperature = static_cast<std::uint16_t>(25 + at / 600'000);
        Push(frame);
    }
    // The last charging frame reads the final figures.
    frame.WallMs = StartMs + DurationMs - 1000;
    frame.Step = FStep++;
    frame.MilliVolts = FinalMv;
    frame.MilliAmpHours = Capacity;
    Push(frame);
    // Any ending other than ceIdle closes the recording straight after the last charging frame,
    // with no idle frame.
    if (Ending != ceIdle) {
        End(Ending);
        return;
    }
    // Cleared so the idle frame carries no voltage or current, only the capacity reached.
    frame = {};
    frame.WallMs = StartMs + DurationMs;
    frame.Step = FStep++;
    frame.Channel = static_cast<std::uint8_t>(Channel);
    frame.State = 1;
    frame.Flag = 3;
    frame.MilliAmpHours = Capacity;
    Push(frame);
}

void TChargeRecorder::End(TChargeEnding Why)
{
    if (FRecorder->IsRecording())
        FRecorder->End(Why);
    // Flushes even when nothing was recording, so a caller can rely on End for everything
    // committed.
    FRecorder->Flush();
}
