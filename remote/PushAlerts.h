#pragma once
// Sends alerts to the address the user gave, off the window's path: every request goes out
// through Qt Network and is answered by a signal, retried by timers, never waited for. A
// failing address is reported once, until an alert gets through again or the address changes.
// The network manager exists only while alerts are on (or for a test): with them off nothing
// here opens a socket.
#include "AlertForms.h"

#include <QObject>

#include <cstdint>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

struct TAlertTiming {
    int TimeoutMs = 10'000;   // no byte for this long ends an attempt
    int Retries = 2;          // attempts after the first
    int RetryDelayMs = 2'000; // before the first retry; each further one waits a step longer
};

enum class TAlertError : std::uint8_t {
    aeNone,
    aeStatus,       // the server answered, but not with success
    aeRefused,      // nothing listens there
    aeHostNotFound, // the name does not resolve
    aeTimeout,      // no answer within the time-out
    aeSecure,       // the TLS handshake or the certificate failed
    aeOther,        // Detail says what
};

// How one alert ended, after its retries.
struct TAlertOutcome {
    bool Delivered = false;
    int Status = 0; // HTTP status, 0 when none came
    QByteArray Reason;
    TAlertError Error = TAlertError::aeNone;
    QString Detail; // Qt's words for a network error
    int Attempts = 0;
};

class TPushAlerts : public QObject
{
    Q_OBJECT
public:
    explicit TPushAlerts(QObject *Parent = nullptr);
    ~TPushAlerts() override;

    TAlertTiming Timing;

    const TAlertOptions &Options() const { return FOptions; }
    // A new address or form forgets the old one's failure and whatever is still under way.
    void SetOptions(const TAlertOptions &Options);
    // Nothing while alerts are off or the address is none.
    void Send(const TAlert &Alert);
    bool Failing() const { return FFailing; }

signals:
    // Every alert's end.
    void Finished(const TAlertOutcome &Outcome);
    // The first alert that failed after the last success, once.
    void Failed(const TAlertOutcome &Outcome);
    // The failure said by Failed is over: an alert got through, or the address changed.
    void FailureCleared();

private:
    struct TAttempt;
    void Attempt(std::shared_ptr<TAttempt> Next);
    void Answered(QNetworkReply *Reply, std::shared_ptr<TAttempt> Current);
    void Conclude(const TAlertOutcome &Outcome);
    // Ends what is under way; the manager goes too when alerts are off.
    void Drop();

    TAlertOptions FOptions;
    QNetworkAccessManager *FManager = nullptr;
    std::uint32_t FGeneration = 0;
    bool FFailing = false;
};
