#pragma once
// A frame as a row of the frame table, for loading a recording, a charge's frames and the
// conversion of an older file.
#include "RecordingTypes.h"
#include "Sqlite.h"

// The columns ReadFrame reads, in its order; ms is the time since the recording's start.
inline constexpr const char *FrameColumns =
    "ms, step, channel, millivolts, milliamps, minutes, milliamphours, temperature, state, flags";

// FrameColumns from column First on, of a recording started at StartedMs (UTC wall clock).
inline TRecordedFrame ReadFrame(const TSqlStatement &Row, std::int64_t StartedMs, int First = 0)
{
    TRecordedFrame f;
    f.WallMs = StartedMs + Row.Int(First);
    f.Step = static_cast<std::uint32_t>(Row.Int(First + 1));
    f.Channel = static_cast<std::uint8_t>(Row.Int(First + 2));
    f.MilliVolts = static_cast<std::uint16_t>(Row.Int(First + 3));
    f.MilliAmps = static_cast<std::uint16_t>(Row.Int(First + 4));
    f.Minutes = static_cast<std::uint16_t>(Row.Int(First + 5));
    f.MilliAmpHours = static_cast<std::uint16_t>(Row.Int(First + 6));
    f.Temperature = static_cast<std::uint16_t>(Row.Int(First + 7));
    f.State = static_cast<std::uint8_t>(Row.Int(First + 8));
    f.Flag = static_cast<std::uint8_t>(Row.Int(First + 9));
    return f;
}
