#pragma once
// One measurement session: what the charger sent since its port opened, or a stored recording
// brought back, and when the session's recording begins and ends. The window hands each link
// event to it; the chart, the data box, the status bar, the recorder and the notices follow its
// signals, so a new consumer of frames needs no change to the window.
#include "ChannelRows.h"
#include "ExportLines.h"
#include "StepClock.h"
#include "charger/KRVCharger.h"
#include "recordings/Charges.h"

#include <QObject>

#include <array>
#include <cstdint>

// rmAwaitingAdapter: the adapter was unplugged and the window waits for it; the port that
// opens next continues this session. rmStored: a stored recording is shown (and while it is
// read back, its frames come through the link as replayed reports).
enum class TReceptionMode : std::uint8_t { rmClosed, rmLive, rmAwaitingAdapter, rmStored };
using enum TReceptionMode;

class TReception : public QObject
{
    Q_OBJECT
public:
    explicit TReception(TKRVCharger &Charger, QObject *Parent = nullptr);

    // The value kinds that get a custom axis, a chart page and a series group, in axis order.
    TValueTokenList AxisValueTokens;
    TChannelRows Rows;
    TExportLines ExportLines;
    TStepClock StepClock;

    TReceptionMode Mode() const { return FMode; }
    // The port is open, whether frames come or the watchdog expired.
    bool Live() const { return IsLive(FCharger.LinkState()); }
    bool Recording() const { return FRecording; }

    // The link's events, as the window receives them.
    void ChargerOpen();
    // AwaitAdapter: the adapter was unplugged and is waited for; the session goes on.
    void ChargerClose(bool AwaitAdapter);
    void ChargerReceiveData(TKRVChannel &Sender, std::int32_t Flag);
    // Waiting for the adapter was given up (closed by hand, another port, a stored recording).
    void StopAwaitingAdapter();
    // Cleared by the user: what was received ends; a live port begins the next session now.
    void Clear();
    // A stored recording is read back into a fresh session; its rows get Descriptions.
    void BeginStored(const std::array<QString, ChannelCount> &Descriptions);

signals:
    // A fresh session: the rows, export lines and step clock are empty; the chart and the data
    // box rebuild. Cleared: the same after a clear, which keeps the rows and their descriptions.
    void SessionReset();
    void SessionCleared();
    // The session's recording begins, and ends: Why ends the charges still running.
    void RecordingBegins();
    void RecordingEnds(TChargeEnding Why);
    // The port reopened after the adapter came back: lines break before Step.
    void Continued(std::uint32_t Step);
    // A report, after the rows, the export lines and the step clock took it. AfterGap: the
    // first one after a continuation. Replayed: read back from the store.
    void FrameReceived(TKRVChannel *Channel, std::int32_t Flag, bool AfterGap, bool Replayed);

private:
    void Reset();
    void BeginRecording();
    void EndRecording(TChargeEnding Why);
    void UpdateChannelRow(TKRVChannel &Channel);

    TKRVCharger &FCharger;
    TReceptionMode FMode = rmClosed;
    bool FRecording = false;
    bool FGapNext = false;
};
