#pragma once
// The window's alerts: a finished charge, an adapter away for a minute and a recording that
// cannot be written go to the user's address while alerts are on; a failing address is said
// in the port panel's hint, once. The sender comes from the network module, loaded when alerts
// are first switched on.
#include "ChargeNotices.h"
#include "recordings/Recorder.h"
#include "remote/NetworkModule.h"

#include <QObject>
#include <QTimer>

#include <functional>

class TfrmMain;

// What came back from the address, in words: "已送达：200 OK", "连接被拒绝", ...
QString AlertOutcomeText(const TAlertOutcome &Outcome);

class TWindowAlerts : public QObject, public TNoticeSink
{
public:
    // Charge notices reach Desktop while its own option is on, whatever the alerts do.
    TWindowAlerts(TfrmMain &Form, TNoticeSink &Desktop);

    // How long the adapter may be away before it is worth an alert.
    int AdapterAwayMs = 60'000;

    const TAlertOptions &Options() const { return FOptions; }
    void SetOptions(const TAlertOptions &Options);
    void SetTiming(const TAlertTiming &Timing);
    // The notices are due while either of their ways is on.
    bool WantsChargeNotices() const;
    void ShowNotice(const TChargeNotice &Notice) override;
    // The port began waiting for its vanished adapter.
    void AdapterAway();
    // The recorder said a failure; one alert until the next recording begins.
    void RecordingFailed(TWriteFailureKind Kind, const QString &Text);
    // One attempt with Options, apart from the alerts under way.
    void Test(const TAlertOptions &Options, QObject *Context, std::function<void(const QString &)> Done);

private:
    void AdapterStillAway();
    void Send(const TAlert &Alert);
    // Null, with the reason in the port panel's hint or given to Failed, when the module cannot
    // be loaded.
    TAlertSender *NewSender(const std::function<void(const TAlertOutcome &)> &Failed);

    TfrmMain &FForm;
    TNoticeSink &FDesktop;
    TAlertOptions FOptions;
    TAlertTiming FTiming;
    TAlertSender *FSender = nullptr;
    QTimer FAdapterAway;
    bool FRecordingAlerted = false;
};
