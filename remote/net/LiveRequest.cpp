/*
 * Reads an HTTP/1.x request head only within fixed bounds, and maps a request target to the live
 * page's resources. ReadRequestHead is meant to be called again with everything received so far
 * each time more bytes arrive. Once it returns hsComplete, ResourceAt checks the key segment and
 * then the name after it.
 */
#include "LiveRequest.h"

#include "remote/LiveKey.h"

#include <array>
#include <utility>

THeadState ReadRequestHead(QByteArrayView Received, TRequestHead &Head)
{
    // Only the first MaxRequestHeadBytes are searched, so a blank line past the bound is never
    // found. For example, 8192 bytes without "\r\n\r\n" give hsTooLarge, and 8000 give
    // hsIncomplete.
    const QByteArrayView window = Received.first(std::min(Received.size(), MaxRequestHeadBytes));
    const qsizetype end = window.indexOf(QByteArrayView("\r\n\r\n"));
    if (end < 0)
        return Received.size() >= MaxRequestHeadBytes ? hsTooLarge : hsIncomplete;
    const QByteArrayView head = window.first(end);
    // The head stops before the final blank line, so each CRLF here ends the request line or a
    // header line. "GET / HTTP/1.1\r\nHost: x" has one header line and one separator.
    if (head.count(QByteArrayView("\r\n")) > MaxRequestHeaderLines)
        return hsTooLarge;
    const qsizetype lineEnd = head.indexOf(QByteArrayView("\r\n"));
    const QByteArrayView line = lineEnd < 0 ? head : head.first(lineEnd);
    const qsizetype space1 = line.indexOf(' ');
    const qsizetype space2 = space1 < 0 ? -1 : line.indexOf(' ', space1 + 1);
    // The method and target must both be non-empty and the version must follow the second space.
    // "GET  HTTP/1.1" and "GET /a b HTTP/1.1" are both malformed.
    if (space1 <= 0 || space2 <= space1 + 1 || !line.sliced(space2 + 1).startsWith(QByteArrayView("HTTP/1.")))
        return hsMalformed;
    Head.Method = line.first(space1).toByteArray();
    Head.Target = line.sliced(space1 + 1, space2 - space1 - 1).toByteArray();
    return hsComplete;
}

TLiveResource ResourceAt(QByteArrayView Target, QByteArrayView Key)
{
    const qsizetype query = Target.indexOf('?');
    const QByteArrayView path = query < 0 ? Target : Target.first(query);
    if (!path.startsWith('/'))
        return lrNotFound;
    const qsizetype slash = path.indexOf('/', 1);
    // "/" alone, or "/<key>" without its trailing slash, has no second slash and so is not found.
    // In "/abc/live.js?v=3" the key segment is "abc" and the name is "live.js".
    if (slash < 0 || !SameKey(path.sliced(1, slash - 1), Key))
        return lrNotFound;
    static const std::array<std::pair<QByteArrayView, TLiveResource>, 8> names = {{
        {"", lrPage},
        {"live.js", lrScript},
        {"live.css", lrStyle},
        {"texts.json", lrTexts},
        {"events", lrEvents},
        {"chart.png", lrChart},
        {"idle.jpg", lrIdlePicture},
        {"charging.jpg", lrChargingPicture},
    }};
    // The name is everything after the key's slash, so a nested path such as "x/live.js" matches
    // nothing, and an empty name is the page.
    const QByteArrayView name = path.sliced(slash + 1);
    for (const auto &[known, resource] : names)
        if (name == known)
            return resource;
    return lrNotFound;
}
