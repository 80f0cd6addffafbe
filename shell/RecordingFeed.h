#pragma once
// The session's recording on its way to the store: begun, fed and ended as the session says,
// with the frame mode and the channel descriptions whenever they change.
#include "recordings/Charges.h"
#include "recordings/RecordingTypes.h"

#include <QObject>

#include <array>
#include <cstdint>

class TKRVChannel;
class TKRVCharger;
class TReception;
class TRecorder;

class TRecordingFeed : public QObject
{
public:
    // Takes up a recording the session has already begun.
    TRecordingFeed(TReception &Reception, TKRVCharger &Charger, TRecorder &Recorder, QObject *Parent = nullptr);

    // The rows' descriptions were edited.
    void RecordDescriptions();

private:
    void Begin();
    void End(TChargeEnding Why);
    void Push(const TKRVChannel &Channel, std::int32_t Flag, bool AfterGap);

    TReception &FReception;
    TKRVCharger &FCharger;
    TRecorder &FRecorder;
    std::uint8_t FRecordedFrameMode = 0;
    std::array<QString, RecordedChannels> FRecordedDescriptions;
};
