/*
 * Feeds the session's recording to the recorder from the reception's signals. RecordingBegins
 * starts a recording with the port, its device path, the frame mode and each channel's
 * description. Frames that are not replayed are pushed, and RecordingEnds closes the recording.
 * The frame mode and descriptions last handed to the recorder are kept, so Push and
 * RecordDescriptions forward only changes. If the reception is already recording when the feed is
 * built, Begin runs at once.
 */
#include "RecordingFeed.h"

#include "charger/ComPortMap.h"
#include "display/Reception.h"
#include "recordings/ChannelFrame.h"
#include "recordings/Recorder.h"

#include <QDateTime>

TRecordingFeed::TRecordingFeed(TReception &Reception, TKRVCharger &Charger, TRecorder &Recorder, QObject *Parent)
    : QObject(Parent), FReception(Reception), FCharger(Charger), FRecorder(Recorder)
{
    connect(&Reception, &TReception::RecordingBegins, this, [this] { Begin(); });
    connect(&Reception, &TReception::RecordingEnds, this, [this](TChargeEnding Why) { End(Why); });
    connect(&Reception, &TReception::FrameReceived, this,
            [this](TKRVChannel *Channel, std::int32_t Flag, bool AfterGap, bool Replayed) {
                if (!Replayed)
                    Push(*Channel, Flag, AfterGap);
            });
    // A stored recording's notes go to the store by the window.
    connect(&Reception, &TReception::NoteAdded, this, [this](const TNote &Note) {
        if (Note.Recording == 0 && FRecorder.IsRecording())
            FRecorder.AddNote(Note);
    });
    if (Reception.Recording())
        Begin();
}

void TRecordingFeed::Begin()
{
    TRecordingStart start;
    start.StartedMs = QDateTime::currentMSecsSinceEpoch();
    start.ComNumber = FCharger.ComNumber;
    start.Device = ComPortDevicePath(FCharger.ComNumber);
    start.FrameMode = static_cast<std::uint8_t>(FCharger.FrameMode());
    // Rows whose ChannelIndex falls outside 0..RecordedChannels-1 are skipped; their description
    // slots stay empty.
    for (const TChannelRow &row : FReception.Rows)
        if (row.ChannelIndex >= 0 && row.ChannelIndex < RecordedChannels)
            start.Descriptions[static_cast<std::size_t>(row.ChannelIndex)] = row.Description;
    // These copies are the baseline that Push and RecordDescriptions compare against.
    FRecordedFrameMode = start.FrameMode;
    FRecordedDescriptions = start.Descriptions;
    FRecorder.Begin(start);
}

void TRecordingFeed::End(TChargeEnding Why)
{
    if (FRecorder.IsRecording())
        FRecorder.End(Why);
}

void TRecordingFeed::Push(const TKRVChannel &Channel, std::int32_t Flag, bool AfterGap)
{
    if (!FRecorder.IsRecording())
        return;
    const auto mode = static_cast<std::uint8_t>(FCharger.FrameMode());
    // Checked on every frame. A new mode is told to the recorder before the frame is pushed, so
    // the frame follows its own mode.
    if (mode != FRecordedFrameMode) {
        FRecordedFrameMode = mode;
        FRecorder.SetFrameMode(mode);
    }
    TRecordedFrame frame = RecordedFrame(Channel, Flag);
    if (AfterGap)
        frame.Flag |= RecordedAfterGap;
    FRecorder.Push(frame);
}

void TRecordingFeed::RecordDescriptions()
{
    if (!FRecorder.IsRecording())
        return;
    for (const TChannelRow &row : FReception.Rows) {
        if (row.ChannelIndex < 0 || row.ChannelIndex >= RecordedChannels)
            continue;
        QString &recorded = FRecordedDescriptions[static_cast<std::size_t>(row.ChannelIndex)];
        // Only edited channels are sent. For example, if only channel 2's description changed,
        // SetDescription runs once, for index 1.
        if (recorded == row.Description)
            continue;
        recorded = row.Description;
        FRecorder.SetDescription(row.ChannelIndex, recorded);
    }
}
