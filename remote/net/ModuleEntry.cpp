// The network module's entry: the program's interfaces over the live page's service and the
// alerts' sender.
#include "LiveService.h"
#include "NetworkAddress.h"
#include "PushAlerts.h"

#include "remote/NetworkModule.h"

namespace {

// Adapts TLiveService to the program's TLivePageServer by forwarding its signals to the optional
// callbacks, which are skipped while unset, and passing every call straight through. FService is a
// member, so it ends with this object and stops its thread then.
class TServedLivePage final : public TLivePageServer
{
public:
    explicit TServedLivePage(QObject *Parent) : TLivePageServer(Parent)
    {
        // Only ListenFailed and ViewersChanged are forwarded, because the interface has no
        // callback for Listening.
        connect(&FService, &TLiveService::ListenFailed, this, [this](quint16 Port, const QString &Reason) {
            if (OnListenFailed)
                OnListenFailed(Port, Reason);
        });
        connect(&FService, &TLiveService::ViewersChanged, this, [this](int Viewers) {
            if (OnViewersChanged)
                OnViewersChanged(Viewers);
        });
    }

    void Start(quint16 Port, const QByteArray &Key) override { FService.Start(Port, Key); }
    void Stop() override { FService.Stop(); }
    void PostSnapshot(const QByteArray &Json) override { FService.PostSnapshot(Json); }
    void PostTexts(const QByteArray &Json) override { FService.PostTexts(Json); }
    void PostChart(const QByteArray &Png) override { FService.PostChart(Png); }
    int Viewers() const override { return FService.Viewers(); }

private:
    TLiveService FService;
};

// Adapts TPushAlerts to TAlertSender in the same way, with each of its three signals feeding one
// callback.
class TSentAlerts final : public TAlertSender
{
public:
    explicit TSentAlerts(QObject *Parent) : TAlertSender(Parent)
    {
        connect(&FPush, &TPushAlerts::Finished, this, [this](const TAlertOutcome &Outcome) {
            if (OnFinished)
                OnFinished(Outcome);
        });
        connect(&FPush, &TPushAlerts::Failed, this, [this](const TAlertOutcome &Outcome) {
            if (OnFailed)
                OnFailed(Outcome);
        });
        connect(&FPush, &TPushAlerts::FailureCleared, this, [this] {
            if (OnFailureCleared)
                OnFailureCleared();
        });
    }

    // TPushAlerts reads Timing at each attempt and retry, so a change also applies to alerts still
    // under way.
    void SetTiming(const TAlertTiming &Timing) override { FPush.Timing = Timing; }
    void SetOptions(const TAlertOptions &Options) override { FPush.SetOptions(Options); }
    void Send(const TAlert &Alert) override { FPush.Send(Alert); }

private:
    TPushAlerts FPush;
};

// Holds no state; each New call makes a fresh object owned by Parent.
class TLoadedNetworkModule final : public TNetworkModule
{
public:
    TLivePageServer *NewLivePageServer(QObject *Parent) const override { return new TServedLivePage(Parent); }
    TAlertSender *NewAlertSender(QObject *Parent) const override { return new TSentAlerts(Parent); }
    QString LocalNetworkAddress() const override { return ::LocalNetworkAddress(); }
    QImage QrCodeImage(const QString &Text, int ModulePixels) const override
    {
        return ::QrCodeImage(Text, ModulePixels);
    }
};

} // namespace

// Named as NetworkModuleEntry says.
extern "C" Q_DECL_EXPORT const TNetworkModule *KorvaneNetworkModule()
{
    // One instance is created on the first call; the library is never unloaded, so the pointer
    // stays valid until the program ends.
    static const TLoadedNetworkModule module;
    return &module;
}
