#pragma once
// What a screen reader is told about the window's changing parts, formed from the session's
// plain values; no widgets. The window's feed (AccessibleFeed.h) sets them on its widgets.
#include "charger/KRVChannel.h"
#include "charger/ValueToken.h"
#include "display/ChannelRows.h"

#include <QDateTime>
#include <QString>

#include <cstdint>

enum class TTextId : int;

// The chart: the page, the time span in view (First invalid: no step in view) and, for each
// channel whose lines are shown, its state and latest values of the page's kinds, as the data
// box gives them.
QString ChartDescription(const QString &Page, const QDateTime &First, const QDateTime &Last, const TChannelRows &Rows,
                         const TValueTokenList &PageKinds);
// A channel box: its state and capacity.
QString ChannelBoxDescription(TChannelState State, std::uint16_t Capacity);
// A counter panel: its name and the count, "接收帧数 121".
QString CounterName(TTextId Label, std::uint32_t Count);
