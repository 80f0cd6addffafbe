/*
 * Works out the ticks and labels a QCustomPlot axis would draw, then paints them itself at an x
 * position the caller chooses: grid lines, the axis line with its ticks, and the labels on either
 * side of it. ValueLabelBoxes and PaintValueAxis both place labels through PlaceLabels, so the
 * boxes one reports are where the other writes. ValueLabelRoom measures the margin the widest
 * label needs. All three return nothing when the axis or its ticker is missing or its range is
 * empty.
 */
#include "AxisPainter.h"

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>

namespace {

// The ticks and labels the chart itself would draw for the axis.
void GenerateTicks(QCPAxis *Axis, QVector<double> &Ticks, QVector<QString> &Labels)
{
    const QString format = Axis->numberFormat();
    // The first character of the axis's number format selects the style passed to the ticker; an
    // empty format falls back to 'g'.
    const QChar formatChar = format.isEmpty() ? QLatin1Char('g') : format.at(0);
    // An axis without a parent plot uses the default locale.
    const QLocale locale = Axis->parentPlot() ? Axis->parentPlot()->locale() : QLocale();
    // Fills Ticks and Labels at once; nullptr asks for no sub-ticks.
    Axis->ticker()->generate(Axis->range(), locale, formatChar, Axis->numberPrecision(), Ticks, nullptr, &Labels);
}

} // namespace

int ValueLabelRoom(QCPAxis *Axis)
{
    // A range of zero or negative size has no ticks to measure, so no margin is reserved.
    if (!Axis || !Axis->ticker() || Axis->range().size() <= 0)
        return 0;
    QVector<double> ticks;
    QVector<QString> labels;
    GenerateTicks(Axis, ticks, labels);
    const QFontMetricsF metrics(Axis->tickLabelFont());
    qreal widest = 0;
    for (const QString &label : labels)
        widest = std::max(widest, metrics.horizontalAdvance(label));
    // Glyphs drawn at a scale factor can reach a pixel past their measured advance.
    constexpr int EdgeGap = 3;
    // Example: widest label 31.4 px gives ceil 32, so 10 + 32 + 3 = 45 px from the line to the
    // chart edge.
    return AxisLabelSeparation + static_cast<int>(std::ceil(widest)) + EdgeGap;
}

namespace {

struct TLabel {
    QRect Box;
    QString Text;
};

// Each label's box against the gap from the line, one font line high around its tick.
QVector<TLabel> PlaceLabels(QCPAxis *Axis, const TAxisPlacement &Placement, const QVector<double> &Ticks,
                            const QVector<QString> &Labels)
{
    QVector<TLabel> placed;
    const QFontMetrics metrics(Axis->tickLabelFont());
    const auto pixelOf = [Axis](double Value) { return qRound(Axis->coordToPixel(Value)); };
    // Pixel rows of the two range ends; a tick that rounds onto either row counts as an end label.
    const int lowerY = pixelOf(Axis->range().lower);
    const int upperY = pixelOf(Axis->range().upper);
    const int height = metrics.height();
    // Stops at the shorter of the two lists, so a tick without a label is never indexed past the
    // end.
    for (qsizetype i = 0; i < Ticks.size() && i < Labels.size(); ++i) {
        const int y = pixelOf(Ticks[i]);
        if ((y == lowerY || y == upperY) && !Placement.LabelsOnAxis)
            continue;
        const int width = metrics.horizontalAdvance(Labels[i]);
        // Example: LineX 100, gap 10, label 30 px wide: on the right the box starts at 110, on the
        // left at 60, ending at 89.
        const int left =
            Placement.LabelsRight ? Placement.LineX + Placement.LabelGap : Placement.LineX - Placement.LabelGap - width;
        // The box is centred on the tick's row: a tick at y 200 with a 13 px font line gives a box
        // from 194.
        placed.push_back({QRect(left, y - height / 2, width, height), Labels[i]});
    }
    return placed;
}

} // namespace

QVector<QRect> ValueLabelBoxes(QCPAxis *Axis, const TAxisPlacement &Placement)
{
    QVector<QRect> boxes;
    // Nothing is reported when labels are off, matching PaintValueAxis, which then writes none.
    if (!Axis || !Axis->ticker() || Axis->range().size() <= 0 || !Placement.Labels)
        return boxes;
    QVector<double> ticks;
    QVector<QString> labels;
    GenerateTicks(Axis, ticks, labels);
    for (const TLabel &label : PlaceLabels(Axis, Placement, ticks, labels))
        boxes << label.Box;
    return boxes;
}

void PaintValueAxis(QPainter *Painter, QCPAxis *Axis, const TAxisPlacement &Placement)
{
    if (!Axis || !Axis->ticker() || Axis->range().size() <= 0)
        return;
    QVector<double> ticks;
    QVector<QString> labels;
    GenerateTicks(Axis, ticks, labels);

    // Whole pixels, rounded as the chart rounds its own grid lines and ticks.
    const auto pixelOf = [Axis](double Value) { return qRound(Axis->coordToPixel(Value)); };

    // The painter's pen and font are restored at the end, because the chart goes on drawing with
    // the same painter.
    Painter->save();
    // Grid lines come first so the line, ticks and labels are drawn over them.
    if (Placement.Grid) {
        Painter->setPen(Axis->grid()->pen());
        for (double tick : ticks)
            Painter->drawLine(QLine(Placement.GridLeft, pixelOf(tick), Placement.GridRight, pixelOf(tick)));
    }

    if (Placement.LineAndTicks) {
        Painter->setPen(Axis->basePen());
        Painter->drawLine(QLine(Placement.LineX, Placement.Top, Placement.LineX, Placement.Bottom));
        // Ticks point toward the labels: with labels on the left and LineX 100, a tick runs from
        // 100 to 96.
        const int side = Placement.LabelsRight ? 1 : -1;
        Painter->setPen(Axis->tickPen());
        for (double tick : ticks)
            Painter->drawLine(
                QLine(Placement.LineX, pixelOf(tick), Placement.LineX + side * AxisTickLength, pixelOf(tick)));
    }

    if (Placement.Labels) {
        Painter->setFont(Axis->tickLabelFont());
        Painter->setPen(Axis->tickLabelColor());
        // Text hugs the edge near the line, so the extra room added below only takes overflow on
        // the side away from the axis.
        const int align = Qt::AlignVCenter | (Placement.LabelsRight ? Qt::AlignLeft : Qt::AlignRight);
        for (const TLabel &label : PlaceLabels(Axis, Placement, ticks, labels)) {
            // The white fill hides whatever was painted beneath before the text goes on it.
            if (Placement.LabelBackground)
                Painter->fillRect(label.Box, Qt::white);
            // Wider than the measured text: glyphs at a scale factor reach a pixel past it.
            const QRect room = Placement.LabelsRight ? label.Box.adjusted(0, 0, 8, 0) : label.Box.adjusted(-8, 0, 0, 0);
            Painter->drawText(room, align, label.Text);
        }
    }
    Painter->restore();
}
