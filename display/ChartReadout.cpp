/*
 * Builds and paints the read-out box shown at a cursor step on the chart. ReadoutAt gathers the
 * step's working time, its wall-clock time when the chart has a step clock, and, per channel, the
 * values of its active series there, plus the texts of notes near the step. A graph's value is
 * read only at a point with exactly that key; a series without a graph takes the capacity from the
 * exported records. ReadoutBox sizes the box from the font metrics of those texts and places it
 * beside pixel X inside the plot. PaintReadout draws the dashed cursor line, then the box at the
 * rectangle ReadoutBox reports. The chart overloads pass on the chart's font and plot rectangle.
 */
#include "ChartReadout.h"

#include "ChartNotes.h"
#include "ChartTickers.h"
#include "DataBox.h"
#include "ExportLines.h"
#include "KRVChart.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Space inside the box's border around its contents, on every side.
constexpr int Padding = 6;
constexpr int Gap = 10;  // between the cursor and the box, and between values
constexpr int Inset = 8; // from the plot's edges

// A channel with no row in Rows is labelled from a fresh row that has only its index set.
QString LabelOf(const TChannelRows &Rows, int Channel)
{
    for (const TChannelRow &row : Rows)
        if (row.ChannelIndex == Channel)
            return ChannelLabel(row);
    TChannelRow row;
    row.ChannelIndex = Channel;
    return ChannelLabel(row);
}

// The working time where a line has a point at the step, and the time of day it began.
QStringList HeadTexts(const TReadout &Readout)
{
    QStringList head;
    // Working time first, wall clock second; an empty text is skipped, so the box never shows a
    // blank head row.
    for (const QString &text : {Readout.WorkingTime, Readout.WallClock})
        if (!text.isEmpty())
            head << text;
    return head;
}

// Width and height of the box's contents in the metrics of the chart's font.
QSize ContentSize(const QFontMetrics &Metrics, const TReadout &Readout)
{
    int width = 0;
    for (const QString &text : HeadTexts(Readout))
        width = std::max(width, Metrics.horizontalAdvance(text));
    int label = 0;
    for (const TReadout::TLine &line : Readout.Lines)
        label = std::max(label, Metrics.horizontalAdvance(line.Label));
    // Each line is the widest label plus, per value, Gap and its text, so the values of all lines
    // start in one column as PaintReadout draws them. With a widest label of 60 and values 40 and
    // 50 wide, the line is 60+10+40+10+50 = 170.
    for (const TReadout::TLine &line : Readout.Lines) {
        int w = label;
        for (const TReadout::TValue &value : line.Values)
            w += Gap + Metrics.horizontalAdvance(value.Text);
        width = std::max(width, w);
    }
    for (const QString &note : Readout.Notes)
        width = std::max(width, Metrics.horizontalAdvance(note));
    // One text row per head text, line and note, each exactly one font height high; PaintReadout
    // steps by the same height.
    const auto rows = static_cast<int>(HeadTexts(Readout).size() + Readout.Lines.size() + Readout.Notes.size());
    return {width, rows * Metrics.height()};
}

} // namespace

TReadout ReadoutAt(const TKRVChart &Chart, const TChannelRows &Rows, std::int64_t Step)
{
    TReadout readout;
    readout.Step = Step;
    readout.WorkingTime = Chart.TimeLabelAt(double(Step));
    // Without a step clock, or for a step with no valid time, WallClock stays empty and the head
    // shows only the working time.
    const QDateTime began = Chart.StepClock ? Chart.StepClock->TimeOf(Step) : QDateTime();
    if (began.isValid())
        readout.WallClock = began.toLocalTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));

    // Groups can differ in length, so the longest group sets the channel count; shorter groups are
    // skipped for the channels they lack.
    std::size_t channels = 0;
    for (const std::vector<TChartSeries *> &group : Chart.SeriesGroups)
        channels = std::max(channels, group.size());
    for (std::size_t channel = 0; channel < channels; ++channel) {
        TReadout::TLine line;
        // Both bounds are needed because the label format comes from CustomAxes at the same index;
        // values are listed in axis order.
        for (std::size_t axis = 0; axis < Chart.SeriesGroups.size() && axis < Chart.CustomAxes.size(); ++axis) {
            const std::vector<TChartSeries *> &group = Chart.SeriesGroups[axis];
            if (channel >= group.size() || !group[channel]->Active())
                continue;
            const TChartSeries &series = *group[channel];
            double value = 0;
            if (const QCPGraph *graph = series.Graph()) {
                const auto data = graph->data();
                // findBegin gives the first point at or after Step; only a point exactly at Step
                // counts, so a line with a gap there adds nothing rather than a neighbour's value.
                const auto at = data->findBegin(double(Step), false);
                if (at == data->constEnd() || at->key != double(Step))
                    continue;
                value = at->value;
            } else {
                // Records are looked up by step and 1-based channel number.
                const TExportLines::TRecord *record =
                    Chart.Records ? Chart.Records->Find(static_cast<std::uint32_t>(Step), int(channel) + 1) : nullptr;
                if (!record)
                    continue;
                value = record->MilliAmpHours;
            }
            line.Values.push_back({series.Color(), FormatAxisValue(Chart.CustomAxes[axis].LabelFormat, value)});
        }
        // A channel with no value at the step gets no line at all, not a bare label.
        if (line.Values.empty())
            continue;
        line.Label = LabelOf(Rows, int(channel));
        readout.Lines.push_back(std::move(line));
    }
    // A long note is cut to half the plot's width: the box stays inside the plot.
    const QFontMetrics metrics(Chart.font());
    for (const QString &note : NoteTextsNear(Chart, Chart.TimeAxis()->coordToPixel(double(Step))))
        readout.Notes << metrics.elidedText(note, Qt::ElideRight, std::max(1, Chart.PlotRect().width() / 2));
    return readout;
}

QRect ReadoutBox(const TKRVChart &Chart, const TReadout &Readout, double X)
{
    return ReadoutBox(Chart.font(), Chart.PlotRect(), Readout, X);
}

QRect ReadoutBox(const QFont &Font, const QRect &Plot, const TReadout &Readout, double X)
{
    const QSize content = ContentSize(QFontMetrics(Font), Readout);
    const QRect &plot = Plot;
    const QSize size(content.width() + 2 * Padding, content.height() + 2 * Padding);
    // Right of the cursor, or left of it where the plot ends.
    int left = int(std::lround(X)) + Gap;
    if (left + size.width() > plot.right() - Inset)
        left = int(std::lround(X)) - Gap - size.width();
    // The clamp to the plot's left edge wins over the right edge, so on a plot narrower than the
    // box it overhangs on the right.
    left = std::max(left, plot.left() + Inset);
    return QRect(QPoint(left, plot.top() + Inset), size);
}

void PaintReadout(QPainter &Painter, const TKRVChart &Chart, const TReadout &Readout, double X)
{
    PaintReadout(Painter, Chart.font(), Chart.PlotRect(), Readout, X);
}

void PaintReadout(QPainter &Painter, const QFont &Font, const QRect &Plot, const TReadout &Readout, double X)
{
    const QRect &plot = Plot;
    Painter.save();
    Painter.setFont(Font);
    // The cursor line spans the full plot height.
    Painter.setPen(QPen(QColor(96, 96, 96), 1, Qt::DashLine));
    Painter.drawLine(QPointF(X, plot.top()), QPointF(X, plot.bottom()));

    const QRect box = ReadoutBox(Font, Plot, Readout, X);
    // On the chart's white: a light box with dark text whatever the desktop's palette.
    Painter.setPen(QPen(QColor(128, 128, 128), 1));
    Painter.setBrush(QColor(255, 255, 255, 235));
    // Shrunk by one pixel so the border lies inside the box's size.
    Painter.drawRect(box.adjusted(0, 0, -1, -1));
    const QFontMetrics metrics(Font);
    // The first baseline sits one ascent below the top padding; each row below steps by one font
    // height, as ContentSize counts them.
    int y = box.top() + Padding + metrics.ascent();
    const int left = box.left() + Padding;
    Painter.setPen(ChartTextColor);
    for (const QString &text : HeadTexts(Readout)) {
        Painter.drawText(left, y, text);
        y += metrics.height();
    }
    int label = 0;
    for (const TReadout::TLine &line : Readout.Lines)
        label = std::max(label, metrics.horizontalAdvance(line.Label));
    for (const TReadout::TLine &line : Readout.Lines) {
        Painter.setPen(ChartTextColor);
        Painter.drawText(left, y, line.Label);
        // Values start at the widest label's column, matching the width ContentSize reserved.
        int x = left + label;
        for (const TReadout::TValue &value : line.Values) {
            x += Gap;
            Painter.setPen(value.Color);
            Painter.drawText(x, y, value.Text);
            x += metrics.horizontalAdvance(value.Text);
        }
        y += metrics.height();
    }
    // Notes follow the value lines in the note mark colour.
    Painter.setPen(NoteMarkColor);
    for (const QString &note : Readout.Notes) {
        Painter.drawText(left, y, note);
        y += metrics.height();
    }
    Painter.restore();
}
