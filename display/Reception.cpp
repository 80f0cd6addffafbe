/*
 * Keeps one session's mode, rows, export lines, step clock and notes, and turns the link's events
 * into signals. An open resets the session and begins a recording, except after a close that
 * awaited the adapter, where it only marks a gap before the next frame. Notes stay sorted by step,
 * which AddNote's insertion relies on.
 */
#include "Reception.h"

#include <QDateTime>

#include <algorithm>

TReception::TReception(TKRVCharger &Charger, QObject *Parent) : QObject(Parent), FCharger(Charger) {}

void TReception::Reset()
{
    BuildChannelRows(Rows, FCharger.Channels().Count());
    ExportLines.Clear();
    StepClock.Clear();
    FNotes.clear();
    FStoredRecording = 0;
    ++FSession;
    emit SessionReset();
}

void TReception::BeginRecording()
{
    FGapNext = false;
    FRecording = true;
    emit RecordingBegins();
}

void TReception::EndRecording(TChargeEnding Why)
{
    if (!FRecording)
        return;
    FRecording = false;
    emit RecordingEnds(Why);
}

void TReception::ChargerOpen()
{
    // The adapter came back: the same session and recording go on after a break in the lines.
    if (FMode == rmAwaitingAdapter) {
        FMode = rmLive;
        FGapNext = true;
        emit Continued(FCharger.SampleCount());
        return;
    }
    FMode = rmLive;
    Reset();
    BeginRecording();
}

void TReception::ChargerClose(bool AwaitAdapter)
{
    // While a stored recording is shown, a closing link leaves its mode and recording as they are.
    if (FMode == rmStored)
        return;
    if (AwaitAdapter && FMode != rmClosed) {
        FMode = rmAwaitingAdapter;
        return;
    }
    FMode = rmClosed;
    EndRecording(ceClosed);
}

void TReception::StopAwaitingAdapter()
{
    if (FMode != rmAwaitingAdapter)
        return;
    FMode = rmClosed;
    EndRecording(ceAdapterLost);
}

void TReception::Clear()
{
    FCharger.ResetLink();
    for (TChannelRow &row : Rows)
        row.State = csIdle;
    ExportLines.Clear();
    StepClock.Clear();
    FNotes.clear();
    ++FSession;
    emit SessionCleared();
    // What was cleared stays in the store as a recording of its own; the next one starts now.
    EndRecording(ceCleared);
    if (Live())
        BeginRecording();
}

void TReception::BeginStored(const std::array<QString, ChannelCount> &Descriptions, std::int64_t Recording,
                             std::vector<TNote> Notes)
{
    // A kept recording ends as adapter lost before Reset empties the session it belonged to.
    StopAwaitingAdapter();
    FMode = rmStored;
    Reset();
    FStoredRecording = Recording;
    FNotes = std::move(Notes);
    // Stable, so notes of one step keep the order they came in, the order that AddNote's insertion
    // keeps too.
    std::stable_sort(FNotes.begin(), FNotes.end(), [](const TNote &A, const TNote &B) { return A.Step < B.Step; });
    for (TChannelRow &row : Rows)
        if (row.ChannelIndex >= 0 && row.ChannelIndex < static_cast<int>(Descriptions.size()))
            row.Description = Descriptions[static_cast<std::size_t>(row.ChannelIndex)];
}

void TReception::ChargerReceiveData(TKRVChannel &Sender, std::int32_t Flag)
{
    const std::uint32_t step = FCharger.SampleCount();
    // Later reports of the same step keep the time of its first report.
    if (!StepClock.Knows(step))
        StepClock.Record(step, QDateTime::currentMSecsSinceEpoch());
    UpdateChannelRow(Sender);
    // Read and cleared before emitting, so only the first frame after a continuation carries the
    // gap.
    const bool afterGap = FGapNext;
    FGapNext = false;
    emit FrameReceived(&Sender, Flag, afterGap, FMode == rmStored);
}

void TReception::UpdateChannelRow(TKRVChannel &Channel)
{
    TChannelRow *row = FindChannelRow(Rows, Channel.Index());
    if (!row)
        return;
    row->State = Channel.State;
    row->Voltage = Channel.GetValue(vtUnLoadVoltage);
    row->Current = Channel.GetValue(vtCurrent);
    row->WorkingTime = Channel.GetValue(vtWorkingTime);
    row->Capacity = Channel.GetValue(vtCapacity);
    ExportLines.Append(FCharger.SampleCount(), row->ChannelIndex + 1, row->Voltage, row->Current, row->WorkingTime,
                       row->Capacity);
}

bool TReception::CanAddNote() const
{
    if (StepClock.Count() == 0)
        return false;
    return FMode == rmStored ? FStoredRecording != 0 : FRecording;
}

bool TReception::AddNote(std::uint32_t Step, const QString &Text)
{
    const QString text = Text.simplified().left(NoteMaxLength);
    if (text.isEmpty() || !CanAddNote() || !StepClock.Knows(Step))
        return false;
    TNote note;
    note.Recording = FMode == rmStored ? FStoredRecording : 0;
    note.Step = Step;
    note.WallMs = StepClock.TimeOf(Step).toMSecsSinceEpoch();
    note.Text = text;
    // After the notes of the same step: they read in the order they were written.
    const auto at = std::upper_bound(FNotes.begin(), FNotes.end(), Step,
                                     [](std::uint32_t S, const TNote &N) { return S < N.Step; });
    // The upper bound puts the note after every note of its step: with steps 3, 5, 5, 7, a note at
    // step 5 goes in before the 7.
    FNotes.insert(at, note);
    emit NoteAdded(note);
    return true;
}
