/*
 * Finds charges in a recording's frames, keeping one running charge per channel. A charge starts
 * with the first plausible charging frame. It ends with a plausible non-charging frame or with
 * End, and meanwhile collects energy, peaks and latest values. Once it reaches ChargeMinimumMs it
 * enters FCharges and is updated there in place through its index. Finish stores the final copy
 * and calls OnFinished. ChargesOf replays a stored recording through a fresh tracker.
 */
#include "Charges.h"

namespace {

constexpr std::uint8_t Plausible = 0x01; // the report's flag bit for values that passed the check
constexpr std::uint8_t Charging = 2;     // TChannelState's csWorking, as stored

// mV x mA x ms in Wh.
constexpr double WattHoursPerUnit = 1e-9 / 3600.0;

} // namespace

// Charges already listed and running ones are rewritten too, so an id set after frames were pushed
// still reaches every charge.
void TChargeTracker::SetRecording(std::int64_t Id)
{
    FRecording = Id;
    for (TCharge &charge : FCharges)
        charge.Recording = Id;
    for (TRunning &running : FRunning)
        running.Charge.Recording = Id;
}

void TChargeTracker::SetLabel(int Channel, const QString &Description)
{
    if (Channel < 0 || Channel >= RecordedChannels)
        return;
    FLabels[static_cast<std::size_t>(Channel)] = Description.trimmed();
    TRunning &running = FRunning[static_cast<std::size_t>(Channel)];
    if (!running.Charging)
        return;
    running.Charge.Label = FLabels[static_cast<std::size_t>(Channel)];
    if (running.Index)
        FCharges[*running.Index] = running.Charge;
}

void TChargeTracker::Push(const TRecordedFrame &Frame)
{
    if (Frame.Channel >= RecordedChannels)
        return;
    TRunning &running = FRunning[Frame.Channel];
    // Any frame, even an implausible one, moves the running charge's end forward; max keeps an
    // earlier time from shortening it.
    if (running.Charging)
        running.Charge.EndedMs = std::max(running.Charge.EndedMs, Frame.WallMs);
    if (!(Frame.Flag & Plausible))
        return;
    TCharge &charge = running.Charge;
    if (Frame.State != Charging) {
        if (!running.Charging)
            return;
        // The idle frame still carries the capacity (0 when the cell was taken out).
        if (Frame.MilliAmpHours != 0)
            charge.Capacity = Frame.MilliAmpHours;
        Finish(running, ceIdle);
        return;
    }
    if (!running.Charging) {
        running = {};
        running.Charging = true;
        charge.Recording = FRecording;
        charge.Channel = Frame.Channel;
        charge.StartedMs = Frame.WallMs;
        running.LastMs = Frame.WallMs;
    }
    // Nothing is known of the time across a gap in the link.
    if (!(Frame.Flag & RecordedAfterGap) && Frame.WallMs > running.LastMs)
        charge.EnergyWh += double(Frame.MilliVolts) * double(Frame.MilliAmps) * double(Frame.WallMs - running.LastMs) *
                           WattHoursPerUnit;
    // The energy step above is mV x mA x ms x WattHoursPerUnit: 1400 mV at 1000 mA over 1000 ms
    // adds about 0.000389 Wh. LastMs moves on even after a gap, so the next step is measured from
    // here.
    running.LastMs = Frame.WallMs;
    charge.Label = FLabels[Frame.Channel];
    charge.EndedMs = Frame.WallMs;
    charge.Capacity = Frame.MilliAmpHours;
    charge.Minutes = Frame.Minutes;
    charge.PeakMilliVolts = std::max(charge.PeakMilliVolts, Frame.MilliVolts);
    charge.FinalMilliVolts = Frame.MilliVolts;
    charge.MaxTemperature = std::max(charge.MaxTemperature, Frame.Temperature);
    // A charge starting at 0 ms is first listed by its frame at 60000 ms; after that each frame
    // overwrites its entry through Index.
    if (running.Index) {
        FCharges[*running.Index] = charge;
    } else if (charge.DurationMs() >= ChargeMinimumMs) {
        running.Index = FCharges.size();
        FCharges.push_back(charge);
    }
}

void TChargeTracker::End(TChargeEnding Why, std::int64_t AtMs)
{
    for (TRunning &running : FRunning)
        if (running.Charging) {
            running.Charge.EndedMs = std::max(running.Charge.EndedMs, AtMs);
            Finish(running, Why);
        }
}

// Ending is set even on a too-short charge, which is then dropped without a notice. Clearing Index
// makes the channel's next charge append a new entry.
void TChargeTracker::Finish(TRunning &Running, TChargeEnding Why)
{
    Running.Charging = false;
    TCharge &charge = Running.Charge;
    charge.Ending = Why;
    if (charge.DurationMs() < ChargeMinimumMs)
        return;
    if (Running.Index)
        FCharges[*Running.Index] = charge;
    else
        FCharges.push_back(charge);
    Running.Index.reset();
    if (OnFinished)
        OnFinished(charge);
}

// Only charges that still hold an Index survive, each Index renumbered to its place in the new
// vector. Finish clears Index, so ended charges drop out, and running ones under a minute have
// none to move.
void TChargeTracker::ForgetEnded()
{
    std::vector<TCharge> running;
    for (TRunning &channel : FRunning)
        if (channel.Index) {
            channel.Index = running.size();
            running.push_back(channel.Charge);
        }
    FCharges.swap(running);
}

std::vector<TCharge> ChargesOf(const TStoredRecording &Recording)
{
    TChargeTracker tracker;
    tracker.SetRecording(Recording.Info.Id);
    for (int i = 0; i < RecordedChannels; ++i)
        tracker.SetLabel(i, Recording.Info.Descriptions[static_cast<std::size_t>(i)]);
    for (const TRecordedFrame &frame : Recording.Frames)
        tracker.Push(frame);
    // A recording being written goes on: its charges may still be running.
    if (!Recording.Info.Live && !Recording.Frames.empty())
        tracker.End(Recording.Info.EndedCleanly ? ceClosed : ceProgramEnded, Recording.Frames.back().WallMs);
    return std::move(tracker.Charges());
}

QString LabelKey(const QString &Label) { return Label.trimmed().toCaseFolded(); }
