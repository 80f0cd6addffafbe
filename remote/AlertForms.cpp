/*
 * Builds alert requests without any network access. FillAlertTemplate substitutes percent-encoded
 * alert fields into a user's template. IsAlertAddress checks an address by filling every
 * placeholder and parsing the result. MakeAlertRequest shapes URL, verb, body and headers for each
 * form, always parsing trimmed text tolerantly.
 */
#include "AlertForms.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <utility>

namespace {

// The value is encoded as UTF-8 with only unreserved characters kept, so "a b/c" becomes
// "a%20b%2Fc".
QString Encoded(const QString &Value) { return QString::fromLatin1(QUrl::toPercentEncoding(Value)); }

// Tolerant: the user's own text may hold spaces or Chinese; what was percent-encoded stays so,
// a "%2F" in a value included.
QUrl AddressUrl(const QString &Text) { return QUrl(Text.trimmed(), QUrl::TolerantMode); }

} // namespace

QString FillAlertTemplate(const QString &Template, const TAlert &Alert)
{
    const std::pair<QLatin1StringView, const QString *> fields[] = {
        {QLatin1StringView("{title}"), &Alert.Title},     {QLatin1StringView("{body}"), &Alert.Body},
        {QLatin1StringView("{channel}"), &Alert.Channel}, {QLatin1StringView("{capacity}"), &Alert.Capacity},
        {QLatin1StringView("{time}"), &Alert.Time},       {QLatin1StringView("{label}"), &Alert.Label},
    };
    // One pass from left to right, so that a value holding "{body}" is not filled again.
    QString filled;
    filled.reserve(Template.size());
    qsizetype at = 0;
    // A brace that starts no known name is copied as it is, so "{x}" stays. "{title}" adds the
    // encoded title and advances at by 7.
    while (at < Template.size()) {
        bool replaced = false;
        if (Template[at] == QLatin1Char('{')) {
            for (const auto &[name, value] : fields) {
                // No name is a prefix of another, so the first match is the only one.
                if (Template.sliced(at).startsWith(name)) {
                    filled += Encoded(*value);
                    at += name.size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced)
            filled += Template[at++];
    }
    return filled;
}

bool IsAlertAddress(const QString &Address)
{
    const QString x = QStringLiteral("x");
    const QUrl url = AddressUrl(FillAlertTemplate(Address, {x, x, x, x, x, x}));
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

TAlertRequest MakeAlertRequest(const TAlertOptions &Options, const TAlert &Alert)
{
    TAlertRequest made;
    switch (Options.Form) {
    case TAlertForm::afTopic:
        // The address is used unfilled; the body is the alert's body as plain UTF-8.
        made.Url = AddressUrl(Options.Address);
        made.Verb = "POST";
        made.Body = Alert.Body.toUtf8();
        made.Headers.emplaceBack("Content-Type", "text/plain; charset=utf-8");
        // Such servers take UTF-8 in the header as it stands and do not decode percent signs.
        made.Headers.emplaceBack("Title", Alert.Title.toUtf8());
        break;
    case TAlertForm::afPathSegments: {
        QString base = Options.Address.trimmed();
        while (base.endsWith(QLatin1Char('/')))
            base.chop(1);
        made.Url = AddressUrl(base + QLatin1Char('/') + Encoded(Alert.Title) + QLatin1Char('/') + Encoded(Alert.Body));
        made.Verb = "GET";
        break;
    }
    case TAlertForm::afTemplate: {
        const QUrl url = AddressUrl(FillAlertTemplate(Options.Address, Alert));
        made.Url = url;
        if (Options.Method == TAlertMethod::amGet) {
            made.Verb = "GET";
            break;
        }
        made.Verb = "POST";
        // The JSON repeats the fields unencoded, together with the filled URL in its encoded form.
        const QJsonObject fields{
            {QStringLiteral("title"), Alert.Title},
            {QStringLiteral("body"), Alert.Body},
            {QStringLiteral("channel"), Alert.Channel},
            {QStringLiteral("capacity"), Alert.Capacity},
            {QStringLiteral("time"), Alert.Time},
            {QStringLiteral("label"), Alert.Label},
            {QStringLiteral("url"), QString::fromUtf8(url.toEncoded())},
        };
        made.Body = QJsonDocument(fields).toJson(QJsonDocument::Compact);
        made.Headers.emplaceBack("Content-Type", "application/json");
        break;
    }
    }
    return made;
}
