#pragma once
// Every frame of a recording in progress, kept by the writer thread in about ten bytes a frame,
// so that the recording can be written whole again into a new file when the old one was found
// damaged, and so that frames wait here while another program holds the database. Frames are
// stored as differences from the frame before (time, step) and from the same channel's last
// values, in variable-length bytes, in fixed-size blocks so that growing never copies.
#include "RecordingTypes.h"

#include <memory>
#include <vector>

class TFrameLog
{
public:
    // A place in the log, and what decoding needs to go on from there.
    struct TCursor {
        std::size_t Offset = 0;
        std::size_t Count = 0;
        std::uint32_t Step = 0;
        std::int64_t Ms = 0;
        std::array<std::array<std::uint16_t, 5>, RecordedChannels> Values{};
    };

    // Ms: the frame's time since the recording's start. Frames of channels beyond the fourth,
    // or with a state no channel has, are not kept.
    void Append(const TRecordedFrame &Frame, std::int64_t Ms);
    std::size_t Count() const { return FEnd.Count; }
    const TCursor &End() const { return FEnd; }
    std::size_t Bytes() const { return FBlocks.size() * BlockSize; }
    // The frame at At, its WallMs holding the time since the start; At moves past it.
    TRecordedFrame Next(TCursor &At) const;
    void Clear();

private:
    static constexpr std::size_t BlockSize = 1 << 16;
    void Put(std::uint8_t Byte);
    std::uint8_t Get(TCursor &At) const;
    void PutNumber(std::int64_t Value);
    std::int64_t GetNumber(TCursor &At) const;

    std::vector<std::unique_ptr<std::uint8_t[]>> FBlocks;
    TCursor FEnd;
};
