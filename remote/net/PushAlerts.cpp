/*
 * Each Send builds one TAttempt, shared by the reply's handler and the retry timer. Answered turns
 * a reply into a TAlertOutcome and either concludes the alert or schedules the next attempt.
 * Conclude emits Finished and keeps FFailing. Drop bumps FGeneration, so replies and timers from
 * before an options change are ignored.
 */
#include "PushAlerts.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include <utility>

// Made is built once per alert, so every retry sends the same request; Number counts from 1.
struct TPushAlerts::TAttempt {
    TAlertRequest Made;
    int Number = 1;
    std::uint32_t Generation = 0;
};

namespace {

TAlertError ErrorOf(QNetworkReply::NetworkError Error)
{
    switch (Error) {
    case QNetworkReply::ConnectionRefusedError:
        return TAlertError::aeRefused;
    case QNetworkReply::HostNotFoundError:
        return TAlertError::aeHostNotFound;
    // The transfer time-out aborts the reply; the alerts never abort one they still follow.
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
        return TAlertError::aeTimeout;
    case QNetworkReply::SslHandshakeFailedError:
        return TAlertError::aeSecure;
    default:
        return TAlertError::aeOther;
    }
}

// A busy or failing server may answer the next time; a refused request would be refused again.
bool WorthRetrying(const TAlertOutcome &Outcome)
{
    if (Outcome.Error == TAlertError::aeStatus)
        return Outcome.Status >= 500 || Outcome.Status == 408 || Outcome.Status == 429;
    // Network errors are retried, except TLS failures.
    return Outcome.Error != TAlertError::aeSecure;
}

} // namespace

TPushAlerts::TPushAlerts(QObject *Parent) : QObject(Parent) {}

TPushAlerts::~TPushAlerts() { Drop(); }

void TPushAlerts::SetOptions(const TAlertOptions &Options)
{
    // Other option changes are only stored; they take effect for the next alert.
    const bool sameAddress =
        Options.Address == FOptions.Address && Options.Form == FOptions.Form && Options.Method == FOptions.Method;
    const bool wasOn = FOptions.Enabled;
    FOptions = Options;
    if (sameAddress && wasOn == Options.Enabled)
        return;
    Drop();
    // Turning alerts off or changing the address clears a failure, while turning them back on for
    // the same address does not.
    if (FFailing && (!sameAddress || !Options.Enabled)) {
        FFailing = false;
        emit FailureCleared();
    }
}

void TPushAlerts::Drop()
{
    // The bump happens even without a manager, so pending retry timers are discarded.
    ++FGeneration;
    if (!FManager)
        return;
    // Replies still open are aborted with the manager, after their connections are cut.
    for (QNetworkReply *reply : FManager->findChildren<QNetworkReply *>()) {
        // The connection is cut first, so the finished signal from abort never reaches Answered.
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    // While alerts stay on, the manager is kept so its connections can be reused.
    if (!FOptions.Enabled) {
        // Its idle connections close with it.
        FManager->deleteLater();
        FManager = nullptr;
    }
}

void TPushAlerts::Send(const TAlert &Alert)
{
    if (!FOptions.Enabled || !IsAlertAddress(FOptions.Address))
        return;
    auto first = std::make_shared<TAttempt>();
    first->Made = MakeAlertRequest(FOptions, Alert);
    first->Generation = FGeneration;
    Attempt(std::move(first));
}

void TPushAlerts::Attempt(std::shared_ptr<TAttempt> Next)
{
    if (!FManager)
        FManager = new QNetworkAccessManager(this);
    QNetworkRequest request(Next->Made.Url);
    for (const auto &[name, value] : Next->Made.Headers)
        request.setRawHeader(name, value);
    request.setTransferTimeout(Timing.TimeoutMs);
    // "GET" sends a GET, and any other verb posts Body.
    QNetworkReply *reply = Next->Made.Verb == "GET" ? FManager->get(request) : FManager->post(request, Next->Made.Body);
    // Capturing Next keeps the attempt alive until its reply finishes.
    connect(reply, &QNetworkReply::finished, this, [this, reply, Next] { Answered(reply, Next); });
}

void TPushAlerts::Answered(QNetworkReply *Reply, std::shared_ptr<TAttempt> Current)
{
    // Deleted first, so every return below still frees the reply.
    Reply->deleteLater();
    if (Current->Generation != FGeneration)
        return;
    TAlertOutcome outcome;
    outcome.Attempts = Current->Number;
    outcome.Status = Reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    outcome.Reason = Reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
    // Any HTTP status counts as an answer, and only 2xx is delivered.
    if (outcome.Status != 0) {
        outcome.Delivered = outcome.Status >= 200 && outcome.Status < 300;
        outcome.Error = outcome.Delivered ? TAlertError::aeNone : TAlertError::aeStatus;
    } else {
        // No status and no network error still count as a failure.
        outcome.Error = Reply->error() == QNetworkReply::NoError ? TAlertError::aeOther : ErrorOf(Reply->error());
        outcome.Detail = Reply->errorString();
    }
    // With Retries 2, attempts 1, 2 and 3 are made, and the third ends the alert, since 3 > 2.
    if (outcome.Delivered || Current->Number > Timing.Retries || !WorthRetrying(outcome)) {
        Conclude(outcome);
        return;
    }
    auto next = std::make_shared<TAttempt>(*Current);
    ++next->Number;
    // The delay grows with each attempt: 2000 ms after the first and 4000 ms after the second.
    QTimer::singleShot(Timing.RetryDelayMs * Current->Number, this, [this, next] {
        // Checked again because SetOptions may have dropped everything during the wait.
        if (next->Generation == FGeneration)
            Attempt(next);
    });
}

void TPushAlerts::Conclude(const TAlertOutcome &Outcome)
{
    emit Finished(Outcome);
    // Failed fires only on the change from succeeding to failing; further failures emit only
    // Finished.
    if (Outcome.Delivered && FFailing) {
        FFailing = false;
        emit FailureCleared();
    } else if (!Outcome.Delivered && !FFailing) {
        FFailing = true;
        emit Failed(Outcome);
    }
}
