#pragma once
// The program's side of its network module: the live page's server, the alerts' sender, the
// computer's address and its QR code. The module, with Qt Network and the libraries under it,
// is loaded the first time one of them is asked for, so that a start with the live page and
// the alerts off loads none of it.
#include "AlertForms.h"
#include "AlertOutcome.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QString>

#include <functional>

// The live page's server on a thread of its own: every call returns at once, the reports come
// back on the window's thread. Nothing listens until Start, and nothing after Stop.
class TLivePageServer : public QObject
{
public:
    using QObject::QObject;

    std::function<void(quint16 Port, const QString &Reason)> OnListenFailed;
    std::function<void(int Viewers)> OnViewersChanged;

    virtual void Start(quint16 Port, const QByteArray &Key) = 0;
    virtual void Stop() = 0;
    virtual void PostSnapshot(const QByteArray &Json) = 0;
    virtual void PostTexts(const QByteArray &Json) = 0;
    virtual void PostChart(const QByteArray &Png) = 0;
    virtual int Viewers() const = 0;
};

// Sends alerts to the user's address, retried and never waited for. OnFailed tells the first
// failure after a success, once; OnFailureCleared that it is over.
class TAlertSender : public QObject
{
public:
    using QObject::QObject;

    std::function<void(const TAlertOutcome &Outcome)> OnFinished;
    std::function<void(const TAlertOutcome &Outcome)> OnFailed;
    std::function<void()> OnFailureCleared;

    virtual void SetTiming(const TAlertTiming &Timing) = 0;
    virtual void SetOptions(const TAlertOptions &Options) = 0;
    virtual void Send(const TAlert &Alert) = 0;
};

class TNetworkModule
{
public:
    virtual TLivePageServer *NewLivePageServer(QObject *Parent) const = 0;
    virtual TAlertSender *NewAlertSender(QObject *Parent) const = 0;
    // The first IPv4 address of an interface that is up and not the loopback; the loopback
    // address when there is none.
    virtual QString LocalNetworkAddress() const = 0;
    // Black on white with its quiet zone; a null image when Text does not fit in a code.
    virtual QImage QrCodeImage(const QString &Text, int ModulePixels) const = 0;

protected:
    ~TNetworkModule() = default;
};

// The name of the module's one exported function, a TNetworkModuleEntry.
inline constexpr char NetworkModuleEntry[] = "KorvaneNetworkModule";
using TNetworkModuleEntry = const TNetworkModule *(*)();

// Loaded on the first call and kept; null when it cannot be, with the loader's reason in Why.
// KORVANE_NETWORK_MODULE names the file to load instead of the installed one.
const TNetworkModule *NetworkModule(QString *Why = nullptr);
