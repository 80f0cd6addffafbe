/*
 * Builds the spoken texts from plain values and the string table. The chart description joins the
 * page, the time span in view and one clause for each checked channel. The channel box text and
 * the counter text are each a single formatted string.
 */
#include "AccessibleTexts.h"

#include "display/DataBox.h"
#include "resources/Texts.h"
#include "settings/Constant.h"
#include "settings/TextFormat.h"

#include <QStringList>

namespace {

// The time of day, with the date where it is not today (a stored recording).
QString SpokenTime(const QDateTime &Time)
{
    // Times are compared in local time, so "today" follows the user's calendar.
    const QDateTime local = Time.toLocalTime();
    return local.toString(local.date() == QDate::currentDate() ? QStringLiteral("hh:mm:ss")
                                                               : QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// Any state other than working or idle is read as unknown.
QString StateText(TChannelState State)
{
    switch (State) {
    case csWorking:
        return LoadStr(TTextId::LivePageCharging);
    case csIdle:
        return LoadStr(TTextId::LivePageIdle);
    default:
        return LoadStr(TTextId::AccessibleStateUnknown);
    }
}

} // namespace

QString ChartDescription(const QString &Page, const QDateTime &First, const QDateTime &Last, const TChannelRows &Rows,
                         const TValueTokenList &PageKinds)
{
    QStringList parts{Page};
    // When First is invalid, the no-data text is used and Last is ignored.
    parts << (First.isValid() ? FormatText(LoadStr(TTextId::AccessibleChartTime), {SpokenTime(First), SpokenTime(Last)})
                              : LoadStr(TTextId::AccessibleChartNoData));
    const QString none = LoadStr(TTextId::DataBoxEmptyCell);
    for (const TChannelRow &row : Rows) {
        if (!row.Checked)
            continue;
        QStringList values{StateText(row.State)};
        for (TValueToken kind : PageKinds) {
            // The data box's cell rule: a value that does not apply is not said.
            const QString value = vstChannelInfoGetText(row, int(kind));
            // The unit comes from ValueTokenUnits, indexed by the kind's value.
            if (value != none)
                values << value + QLatin1Char(' ') + ValueTokenUnits[static_cast<std::size_t>(kind)];
        }
        // Each channel becomes its label and its values through LabelValueFormat, with the state
        // first, so a channel with no applicable value still has its state said.
        parts << FormatText(LoadStr(TTextId::LabelValueFormat),
                            {ChannelLabel(row), values.join(LoadStr(TTextId::ClauseSeparator))});
    }
    return parts.join(LoadStr(TTextId::AccessiblePartSeparator));
}

QString ChannelBoxDescription(TChannelState State, std::uint16_t Capacity)
{
    return FormatText(LoadStr(TTextId::AccessibleChannelBox), {StateText(State), static_cast<long long>(Capacity)});
}

QString CounterName(TTextId Label, std::uint32_t Count)
{
    return LoadStr(Label) + QLatin1Char(' ') + QString::number(Count);
}
