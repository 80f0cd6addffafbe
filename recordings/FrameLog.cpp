/*
 * Packs frames into a byte log made of 64 KiB blocks and unpacks them with a cursor. Append writes
 * a head byte (channel in the low two bits, state above) and the flag byte. It then writes zigzag
 * varints of the step and time differences from the previous frame, and of the five values'
 * differences from that channel's last values. Next reverses this, so a cursor must walk forward
 * in order from a start or a saved cursor.
 */
#include "FrameLog.h"

namespace {

std::array<std::uint16_t, 5> ValuesOf(const TRecordedFrame &Frame)
{
    return {Frame.MilliVolts, Frame.MilliAmps, Frame.Minutes, Frame.MilliAmpHours, Frame.Temperature};
}

} // namespace

void TFrameLog::Put(std::uint8_t Byte)
{
    // A block is added only when the end sits exactly on the last block's end, so written bytes
    // never move.
    if (FEnd.Offset == FBlocks.size() * BlockSize)
        FBlocks.push_back(std::make_unique<std::uint8_t[]>(BlockSize));
    FBlocks[FEnd.Offset / BlockSize][FEnd.Offset % BlockSize] = Byte;
    ++FEnd.Offset;
}

std::uint8_t TFrameLog::Get(TCursor &At) const
{
    const std::uint8_t byte = FBlocks[At.Offset / BlockSize][At.Offset % BlockSize];
    ++At.Offset;
    return byte;
}

// Signed numbers as zigzag (0, -1, 1, -2, ...) in seven-bit groups, low group first.
void TFrameLog::PutNumber(std::int64_t Value)
{
    // Zigzag maps -3 to 5 and 3 to 6, so small differences of either sign take one byte. A
    // difference of 200 becomes 400 and is written as 0x90, 0x03.
    auto bits = (static_cast<std::uint64_t>(Value) << 1) ^ static_cast<std::uint64_t>(Value >> 63);
    while (bits >= 0x80) {
        Put(static_cast<std::uint8_t>(bits | 0x80));
        bits >>= 7;
    }
    Put(static_cast<std::uint8_t>(bits));
}

std::int64_t TFrameLog::GetNumber(TCursor &At) const
{
    std::uint64_t bits = 0;
    for (int shift = 0;; shift += 7) {
        const std::uint8_t byte = Get(At);
        bits |= std::uint64_t(byte & 0x7F) << shift;
        if (!(byte & 0x80))
            break;
    }
    // An odd value gives a negative number: 5 becomes 2 ^ -1, which is -3.
    return static_cast<std::int64_t>(bits >> 1) ^ -static_cast<std::int64_t>(bits & 1);
}

void TFrameLog::Append(const TRecordedFrame &Frame, std::int64_t Ms)
{
    // The state must fit in the six bits above the channel's two in the head byte.
    if (Frame.Channel >= RecordedChannels || Frame.State >= 64)
        return;
    Put(static_cast<std::uint8_t>(Frame.Channel | Frame.State << 2));
    Put(Frame.Flag);
    PutNumber(std::int64_t(Frame.Step) - std::int64_t(FEnd.Step));
    PutNumber(Ms - FEnd.Ms);
    const std::array<std::uint16_t, 5> values = ValuesOf(Frame);
    std::array<std::uint16_t, 5> &last = FEnd.Values[Frame.Channel];
    for (std::size_t i = 0; i < values.size(); ++i)
        PutNumber(std::int64_t(values[i]) - std::int64_t(last[i]));
    last = values;
    FEnd.Step = Frame.Step;
    FEnd.Ms = Ms;
    ++FEnd.Count;
}

TRecordedFrame TFrameLog::Next(TCursor &At) const
{
    TRecordedFrame frame;
    const std::uint8_t head = Get(At);
    frame.Channel = head & 3;
    frame.State = head >> 2;
    frame.Flag = Get(At);
    At.Step = static_cast<std::uint32_t>(std::int64_t(At.Step) + GetNumber(At));
    At.Ms += GetNumber(At);
    std::array<std::uint16_t, 5> &values = At.Values[frame.Channel];
    for (std::uint16_t &value : values)
        value = static_cast<std::uint16_t>(std::int64_t(value) + GetNumber(At));
    frame.Step = At.Step;
    frame.WallMs = At.Ms;
    frame.MilliVolts = values[0];
    frame.MilliAmps = values[1];
    frame.Minutes = values[2];
    frame.MilliAmpHours = values[3];
    frame.Temperature = values[4];
    ++At.Count;
    return frame;
}

void TFrameLog::Clear()
{
    FBlocks.clear();
    FEnd = {};
}
