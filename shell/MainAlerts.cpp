#include "MainAlerts.h"

#include "Main.h"
#include "display/StatusPanels.h"
#include "resources/Texts.h"
#include "settings/TextFormat.h"

QString AlertOutcomeText(const TAlertOutcome &Outcome)
{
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
    case TAlertError::aeOther:
        break;
    }
    return FormatText(LoadStr(TTextId::AlertOther), {Outcome.Detail});
}

TWindowAlerts::TWindowAlerts(TfrmMain &Form, TNoticeSink &Desktop) : FForm(Form), FDesktop(Desktop)
{
    FAdapterAway.setSingleShot(true);
    connect(&FAdapterAway, &QTimer::timeout, this, [this] { AdapterStillAway(); });
    connect(&Push, &TPushAlerts::Failed, this, [this](const TAlertOutcome &Outcome) {
        FForm.StatusBarPanels->SetAlertFailure(AlertOutcomeText(Outcome));
    });
    connect(&Push, &TPushAlerts::FailureCleared, this, [this] { FForm.StatusBarPanels->SetAlertFailure({}); });
    connect(FForm.Reception, &TReception::RecordingBegins, this, [this] { FRecordingAlerted = false; });
}

void TWindowAlerts::SetOptions(const TAlertOptions &Options) { Push.SetOptions(Options); }

bool TWindowAlerts::WantsChargeNotices() const { return FForm.Unattended().NotifyChargeDone || Push.Options().Enabled; }

void TWindowAlerts::ShowNotice(const TChargeNotice &Notice)
{
    if (FForm.Unattended().NotifyChargeDone)
        FDesktop.ShowNotice(Notice);
    const QString minutes =
        QStringLiteral("%1:%2").arg(Notice.Minutes / 60).arg(Notice.Minutes % 60, 2, 10, QLatin1Char('0'));
    Push.Send({Notice.Summary, Notice.Body, QString::number(Notice.ChannelIndex + 1), QString::number(Notice.Capacity),
               minutes, Notice.Label});
}

void TWindowAlerts::AdapterAway()
{
    if (Push.Options().Enabled)
        FAdapterAway.start(AdapterAwayMs);
}

void TWindowAlerts::AdapterStillAway()
{
    if (FForm.Reception->Mode() != rmAwaitingAdapter)
        return;
    const long long com = FForm.Charger->ComNumber;
    Push.Send({LoadStr(TTextId::AlertAdapterLostTitle),
               FormatText(LoadStr(TTextId::AlertAdapterLostBody), {com}),
               {},
               {},
               {},
               QStringLiteral("COM%1").arg(com)});
}

void TWindowAlerts::RecordingFailed(TWriteFailureKind Kind, const QString &Text)
{
    // A damaged file moved aside loses nothing: the recording goes on whole in a new one.
    if (Kind == TWriteFailureKind::wfDamaged || FRecordingAlerted || !Push.Options().Enabled)
        return;
    FRecordingAlerted = true;
    Push.Send({LoadStr(TTextId::AlertRecordingTitle), Text, {}, {}, {}, {}});
}

void TWindowAlerts::Test(const TAlertOptions &Options, QObject *Context, std::function<void(const QString &)> Done)
{
    auto *probe = new TPushAlerts(this);
    probe->Timing = Push.Timing;
    probe->Timing.Retries = 0;
    probe->SetOptions(Options);
    connect(probe, &TPushAlerts::Finished, Context,
            [Done = std::move(Done)](const TAlertOutcome &Outcome) { Done(AlertOutcomeText(Outcome)); });
    connect(probe, &TPushAlerts::Finished, probe, &QObject::deleteLater);
    probe->Send({LoadStr(TTextId::AlertTestTitle), LoadStr(TTextId::AlertTestBody), {}, {}, {}, {}});
}
