#pragma once
// What an alert looks like on the wire for each form of address people use: a topic URL that
// takes the text as its body (ntfy and its kind), a URL that takes title and body as path
// segments (Bark and its kind), and a URL template of the user's own. Pure: no network here.
#include "AlertOptions.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <utility>

// One thing worth telling: a finished charge, an adapter gone for long, a recording that cannot
// be written. Channel, Capacity, Time and Label are empty where the alert has none.
struct TAlert {
    QString Title;
    QString Body;
    QString Channel;  // as the window numbers it: "2"
    QString Capacity; // mAh: "2703"
    QString Time;     // working time of a charge: "2:15"
    QString Label;    // what the alert is about as the window names it: "通道 2 - 左边", "COM5"
};

// What goes on the wire, for the network module to send as it stands.
struct TAlertRequest {
    QUrl Url;
    QByteArray Verb; // "GET" or "POST"
    QByteArray Body;
    QList<std::pair<QByteArray, QByteArray>> Headers;
};

// An http or https address with a host, once the template's placeholders are filled.
bool IsAlertAddress(const QString &Address);
// Form's request for Alert; an address that is none gives a request with an invalid URL.
TAlertRequest MakeAlertRequest(const TAlertOptions &Options, const TAlert &Alert);
// Template with {title}, {body}, {channel}, {capacity}, {time} and {label} replaced by their
// values, percent-encoded.
QString FillAlertTemplate(const QString &Template, const TAlert &Alert);
