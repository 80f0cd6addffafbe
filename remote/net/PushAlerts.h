#pragma once
// Sends alerts to the address the user gave, off the window's path: every request goes out
// through Qt Network and is answered by a signal, retried by timers, never waited for. A
// failing address is reported once, until an alert gets through again or the address changes.
// The network manager exists only while alerts are on (or for a test): with them off nothing
// here opens a socket.
#include "remote/AlertForms.h"
#include "remote/AlertOutcome.h"

#include <QObject>

#include <cstdint>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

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
