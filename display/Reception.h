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
#include "recordings/RecordingTypes.h"

#include <QObject>

#include <array>
#include <cstdint>
#include <vector>

// A note's text is one short line.
inline constexpr int NoteMaxLength = 200;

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
    // Counts the sessions begun and cleared: a step is a step of one of them.
    std::uint32_t Session() const { return FSession; }

    // The link's events, as the window receives them.
    void ChargerOpen();
    // AwaitAdapter: the adapter was unplugged and is waited for; the session goes on.
    void ChargerClose(bool AwaitAdapter);
    void ChargerReceiveData(TKRVChannel &Sender, std::int32_t Flag);
    // Waiting for the adapter was given up (closed by hand, another port, a stored recording).
    void StopAwaitingAdapter();
    // Cleared by the user: what was received ends; a live port begins the next session now.
    void Clear();
    // A stored recording is read back into a fresh session; its rows get Descriptions, and it
    // brings the notes stored with it.
    void BeginStored(const std::array<QString, ChannelCount> &Descriptions, std::int64_t Recording = 0,
                     std::vector<TNote> Notes = {});

    // The session's notes, in step order.
    const std::vector<TNote> &Notes() const { return FNotes; }
    // The stored recording shown; 0 for a session received here.
    std::int64_t StoredRecording() const { return FStoredRecording; }
    // A note needs a step to stand at, and a recording going on or a stored one to go with.
    bool CanAddNote() const;
    // Puts Text (trimmed to one short line) at Step with the step's wall-clock time; false when
    // nothing can be noted there or Text is empty.
    bool AddNote(std::uint32_t Step, const QString &Text);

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
    // A note was added to the session (its Recording: the stored recording shown, or 0).
    void NoteAdded(const TNote &Note);

private:
    void Reset();
    void BeginRecording();
    void EndRecording(TChargeEnding Why);
    void UpdateChannelRow(TKRVChannel &Channel);

    TKRVCharger &FCharger;
    TReceptionMode FMode = rmClosed;
    bool FRecording = false;
    bool FGapNext = false;
    std::vector<TNote> FNotes;
    std::int64_t FStoredRecording = 0;
    std::uint32_t FSession = 0;
};
