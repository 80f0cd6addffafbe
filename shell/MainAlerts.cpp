/*
 * Turns the window's events into alerts sent through one TAlertSender, and words each outcome for
 * the status panels' alert failure text. SetOptions creates the sender the first time alerts are
 * switched on and keeps it afterwards. SetTiming is stored and handed on, so a sender made later
 * by NewSender starts with the current timing. Charge notices, a port still waiting for its
 * adapter when the single-shot timer fires, and the first non-damage write failure of a recording
 * each become a TAlert for Send, which does nothing while no sender exists. Test builds a separate
 * probe sender that answers once and then deletes itself.
 */
#include "MainAlerts.h"

#include "Main.h"
#include "display/StatusPanels.h"
#include "resources/Texts.h"
#include "settings/TextFormat.h"

#include <QPointer>

QString AlertOutcomeText(const TAlertOutcome &Outcome)
{
    // The answered cases fill the text with the status number and the reason, e.g. 200 and "OK",
    // and trim surrounding blanks from the result.
    const auto answered = [&Outcome](TTextId Id) {
        return FormatText(LoadStr(Id), {static_cast<long long>(Outcome.Status), QString::fromLatin1(Outcome.Reason)})
            .trimmed();
    };
    switch (Outcome.Error) {
    case TAlertError::aeNone:
        return answered(TTextId::AlertDelivered);
    case TAlertError::aeStatus:
        return answered(TTextId::AlertStatus);
    case TAlertError::aeRefused:
        return LoadStr(TTextId::AlertRefused);
    case TAlertError::aeHostNotFound:
        return LoadStr(TTextId::AlertHostNotFound);
    case TAlertError::aeTimeout:
        return LoadStr(TTextId::AlertTimeout);
    case TAlertError::aeSecure:
        return LoadStr(TTextId::AlertSecure);
    // aeOther, and any value the switch does not list, ends below with Detail as the text's only
    // argument.
    case TAlertError::aeOther:
        break;
    }
    return FormatText(LoadStr(TTextId::AlertOther), {Outcome.Detail});
}

TWindowAlerts::TWindowAlerts(TfrmMain &Form, TNoticeSink &Desktop) : FForm(Form), FDesktop(Desktop)
{
    // Single-shot, and start() restarts a running timer, so repeated AdapterAway calls give one
    // wait, not a stack of alerts.
    FAdapterAway.setSingleShot(true);
    connect(&FAdapterAway, &QTimer::timeout, this, [this] { AdapterStillAway(); });
    // A new recording may raise one write-failure alert again.
    connect(FForm.Reception, &TReception::RecordingBegins, this, [this] { FRecordingAlerted = false; });
}

TAlertSender *TWindowAlerts::NewSender(const std::function<void(const TAlertOutcome &)> &Failed)
{
    QString why;
    const TNetworkModule *module = NetworkModule(&why);
    if (!module) {
        TAlertOutcome outcome;
        outcome.Error = TAlertError::aeOther;
        // Reported as aeOther so AlertOutcomeText words it through Detail; FSender stays null, so
        // the next SetOptions with alerts on tries the module again.
        outcome.Detail = FormatText(LoadStr(TTextId::NetworkModuleMissing), {why});
        Failed(outcome);
        return nullptr;
    }
    TAlertSender *sender = module->NewAlertSender(this);
    sender->SetTiming(FTiming);
    return sender;
}

void TWindowAlerts::SetOptions(const TAlertOptions &Options)
{
    FOptions = Options;
    const auto failed = [this](const TAlertOutcome &Outcome) {
        FForm.StatusBarPanels->SetAlertFailure(AlertOutcomeText(Outcome));
    };
    // Only the first switch-on creates the sender; once made it is kept, and later options,
    // disabled ones included, go to it.
    if (!FSender && Options.Enabled) {
        FSender = NewSender(failed);
        if (FSender) {
            FSender->OnFailed = failed;
            FSender->OnFailureCleared = [this] { FForm.StatusBarPanels->SetAlertFailure({}); };
        }
    }
    if (FSender)
        FSender->SetOptions(Options);
    else if (!Options.Enabled)
        // A module that could not be loaded is no failure once alerts are off.
        FForm.StatusBarPanels->SetAlertFailure({});
}

void TWindowAlerts::SetTiming(const TAlertTiming &Timing)
{
    FTiming = Timing;
    if (FSender)
        FSender->SetTiming(Timing);
}

void TWindowAlerts::Send(const TAlert &Alert)
{
    if (FSender)
        FSender->Send(Alert);
}

bool TWindowAlerts::WantsChargeNotices() const { return FForm.Unattended().NotifyChargeDone || FOptions.Enabled; }

void TWindowAlerts::ShowNotice(const TChargeNotice &Notice)
{
    if (FForm.Unattended().NotifyChargeDone)
        FDesktop.ShowNotice(Notice);
    // Hours and two-digit minutes: 125 minutes gives "2:05"; the channel is numbered from 1 in the
    // alert.
    const QString minutes =
        QStringLiteral("%1:%2").arg(Notice.Minutes / 60).arg(Notice.Minutes % 60, 2, 10, QLatin1Char('0'));
    Send({Notice.Summary, Notice.Body, QString::number(Notice.ChannelIndex + 1), QString::number(Notice.Capacity),
          minutes, Notice.Label});
}

void TWindowAlerts::AdapterAway()
{
    // No wait is started while alerts are off.
    if (FOptions.Enabled)
        FAdapterAway.start(AdapterAwayMs);
}

void TWindowAlerts::AdapterStillAway()
{
    // If the port is no longer waiting, the adapter came back within AdapterAwayMs and no alert is
    // due.
    if (FForm.Reception->Mode() != rmAwaitingAdapter)
        return;
    const long long com = FForm.Charger->ComNumber;
    Send({LoadStr(TTextId::AlertAdapterLostTitle),
          FormatText(LoadStr(TTextId::AlertAdapterLostBody), {com}),
          {},
          {},
          {},
          QStringLiteral("COM%1").arg(com)});
}

void TWindowAlerts::RecordingFailed(TWriteFailureKind Kind, const QString &Text)
{
    // A damaged file moved aside loses nothing: the recording goes on whole in a new one.
    if (Kind == TWriteFailureKind::wfDamaged || FRecordingAlerted || !FOptions.Enabled)
        return;
    // Set before sending, so later failures stay silent until RecordingBegins clears it.
    FRecordingAlerted = true;
    Send({LoadStr(TTextId::AlertRecordingTitle), Text, {}, {}, {}, {}});
}

void TWindowAlerts::Test(const TAlertOptions &Options, QObject *Context, std::function<void(const QString &)> Done)
{
    // Answered later, as an attempt is, and not after the dialog asking has gone.
    const QPointer<QObject> context(Context);
    // The QPointer turns null once Context is destroyed, so Done is dropped rather than called for
    // a dialog that has gone.
    const auto answer = [context, Done = std::move(Done)](const TAlertOutcome &Outcome) {
        if (context)
            Done(AlertOutcomeText(Outcome));
    };
    // A module that fails to load is reported through a queued call, so Done never runs inside
    // Test itself.
    TAlertSender *probe = NewSender([this, answer](const TAlertOutcome &Outcome) {
        QMetaObject::invokeMethod(
            this, [answer, Outcome] { answer(Outcome); }, Qt::QueuedConnection);
    });
    if (!probe)
        return;
    TAlertTiming timing = FTiming;
    // With retries zeroed the test answers after a single attempt.
    timing.Retries = 0;
    probe->SetTiming(timing);
    probe->SetOptions(Options);
    // The probe answers once, then deletes itself later; being apart from FSender, the tested
    // options never reach the live alerts.
    probe->OnFinished = [probe, answer](const TAlertOutcome &Outcome) {
        answer(Outcome);
        probe->deleteLater();
    };
    probe->Send({LoadStr(TTextId::AlertTestTitle), LoadStr(TTextId::AlertTestBody), {}, {}, {}, {}});
}
