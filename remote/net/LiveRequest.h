#pragma once
// Reading an HTTP/1.x request head within fixed bounds, and what the live page serves at the
// address it names. Nothing here trusts the client: sizes are checked before anything is kept.
#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>

// Request line and header lines together; a head that grows past it is refused.
inline constexpr qsizetype MaxRequestHeadBytes = 8 * 1024;
inline constexpr int MaxRequestHeaderLines = 64;

enum class THeadState : std::uint8_t { hsIncomplete, hsComplete, hsTooLarge, hsMalformed };
using enum THeadState;

struct TRequestHead {
    QByteArray Method;
    QByteArray Target; // as sent: path and query
};

// Reads the head at the start of Received. hsIncomplete: no blank line yet, and what came so
// far is within the bounds.
THeadState ReadRequestHead(QByteArrayView Received, TRequestHead &Head);

enum class TLiveResource : std::uint8_t {
    lrNotFound,
    lrPage,
    lrScript,
    lrStyle,
    lrTexts,
    lrEvents,
    lrChart,
    lrIdlePicture,
    lrChargingPicture
};
using enum TLiveResource;

// What Target names under "/<Key>/" (the query ignored); lrNotFound for anything else,
// whatever it is.
TLiveResource ResourceAt(QByteArrayView Target, QByteArrayView Key);
