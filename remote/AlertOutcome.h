#pragma once
// How long an alert may take, and how it ended: what the window says of an address.
#include <QByteArray>
#include <QString>

#include <cstdint>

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
