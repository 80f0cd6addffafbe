// Notes in a recording: the user writes one at a step of the chart; the session keeps it, the
// chart marks it, and it goes to the store with the recording it belongs to.
#include "Main.h"

#include "StoreWorker.h"
#include "display/ChartPages.h"
#include "resources/Texts.h"
#include "settings/Constant.h"
#include "settings/TextFormat.h"

#include <QInputDialog>
#include <QLineEdit>

void TfrmMain::BindNotes()
{
    // The command follows whether there is a step and a recording to note.
    for (auto signal : {&TReception::SessionReset, &TReception::SessionCleared, &TReception::RecordingBegins})
        connect(Reception, signal, this, [this] { UpdateNoteCommand(); });
    connect(Reception, &TReception::RecordingEnds, this, [this] { UpdateNoteCommand(); });
    connect(Reception, &TReception::FrameReceived, this, [this] {
        if (!actAddNote->isEnabled())
            UpdateNoteCommand();
    });
    connect(Reception, &TReception::NoteAdded, this, [this](const TNote &Note) {
        // A live recording's notes go with its frames (the recording feed).
        if (Note.Recording != 0)
            StoreNote(Note);
    });
}

void TfrmMain::UpdateNoteCommand() { actAddNote->setEnabled(Reception->CanAddNote()); }

void TfrmMain::AddNote(std::optional<std::int64_t> Step)
{
    if (!Reception->CanAddNote())
        return;
    const std::int64_t step = Step ? *Step : Pages->View().Cursor.value_or(Pages->Steps());
    const std::int64_t recording = Reception->StoredRecording();
    const auto session = Reception->Session();

    QInputDialog dialog(this);
    dialog.setObjectName(QStringLiteral("NoteDialog"));
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(LoadStr(TTextId::AddNoteTitle));
    const QString at = Reception->StepClock.TimeOf(step).toLocalTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    dialog.setLabelText(FormatText(LoadStr(TTextId::AddNotePrompt), {at, static_cast<long long>(NoteMaxLength)}));
    dialog.setTextValue(QString());
    if (auto *edit = dialog.findChild<QLineEdit *>())
        edit->setMaxLength(NoteMaxLength);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The session the step belongs to may have ended while the user wrote.
    if (Reception->Session() != session || Reception->StoredRecording() != recording)
        return;
    Reception->AddNote(static_cast<std::uint32_t>(step), dialog.textValue());
}

void TfrmMain::StoreNote(const TNote &Note)
{
    if (!StoreWorker)
        return;
    StoreWorker->Run(
        [Note](TRecordingStore &Store) -> std::optional<QString> {
            if (Store.AddNote(Note) != 0)
                return std::nullopt;
            return Store.LastError();
        },
        this,
        [this](const std::optional<QString> &Failure) {
            if (!Failure)
                return;
            const QString cause = Failure->isEmpty() ? QString() : QLatin1Char('\n') + *Failure;
            ShowWarning(this, LoadStr(TTextId::NoteNotStored) + cause, LoadStr(TTextId::AppTitle));
        });
}
