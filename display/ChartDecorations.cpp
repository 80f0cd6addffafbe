/*
 * Draws what the chart leaves out: logo, header lines, legend, frame lines and the hidden value
 * axes, which it paints through AxisPainter. The constructor hooks two of the chart's draw
 * callbacks and the destructor unhooks them. Before the axes are drawn it paints the header, the
 * legend, the capacity grid and the frame lines, and on the all-lines tab it also paints axis 1 at
 * the right and axis 2 at the left without its labels. After the chart is drawn it writes axis 2's
 * labels on white, then either the note marks or the capacity base line. DrawLogo records the
 * logo's rectangle, which DrawHeaderText uses to place the text, so the logo comes first.
 */
#include "ChartDecorations.h"

#include "AxisPainter.h"
#include "ChartBuilder.h"
#include "ChartNotes.h"
#include "ChartPages.h"
#include "KRVChart.h"
#include "charger/KRVCharger.h"
#include "resources/Texts.h"
#include "settings/Constant.h"
#include "settings/TextFormat.h"

#include <QAction>
#include <QImage>
#include <QTabBar>

#include <algorithm>

namespace {

constexpr int HeaderInset = 20;   // logo corner, legend distance from the right and from the plot
constexpr int HeaderLineGap = 10; // between the header's text lines
constexpr int LegendRowHeight = 20;
constexpr int LegendPadding = 4;
constexpr int SwatchSize = 12;
const QColor SwatchFrameColor(128, 128, 128);

// Unlike the builder, the name table is indexed through ValueTokenIndex.
QString KindName(TValueToken Kind) { return ValueTokenNames[static_cast<std::size_t>(ValueTokenIndex(Kind))]; }

void DrawTextAt(QPainter *Painter, int X, int Y, const QString &Text)
{
    // drawText at a point takes Y as the baseline; adding the ascent makes Y the top of the text
    // line.
    Painter->drawText(QPointF(X, Y + Painter->fontMetrics().ascent()), Text);
}

} // namespace

void TLegendShape::Paint(QPainter *Painter, const QRect &Box) const
{
    Painter->save();
    // The inside first: at fractional scale factors it would cover part of the frame.
    Painter->fillRect(Box.adjusted(1, 1, -1, -1), Fill);
    Painter->setPen(Frame);
    Painter->setBrush(Qt::NoBrush);
    // A pen-drawn rectangle covers one pixel more than its size, so the -1 keeps the frame inside
    // Box.
    Painter->drawRect(Box.adjusted(0, 0, -1, -1));
    Painter->restore();
}

TChartDecorations::TChartDecorations(TKRVChart &Chart, const TChannelRows &Rows, TChartPages &Pages,
                                     QAction *actShowLegend, const QImage *Logo)
    : FChart(Chart), FRows(Rows), FPages(Pages), FShowLegend(actShowLegend), FLogo(Logo)
{
    CreateLegendShape();
    // The lambdas capture this; the destructor clears both callbacks so the chart never calls into
    // a destroyed object.
    FChart.OnBeforeDrawAxes = [this](QCPPainter *Painter) { ChartBeforeDrawAxes(Painter); };
    FChart.OnAfterDraw = [this](QCPPainter *Painter) { ChartAfterDraw(Painter); };
}

TChartDecorations::~TChartDecorations()
{
    FChart.OnBeforeDrawAxes = nullptr;
    FChart.OnAfterDraw = nullptr;
}

// Pages number axes from 1; callers treat a negative result as no axis for the kind.
int TChartDecorations::AxisIndexOfToken(TValueToken Kind) const { return FPages.PageOfToken(Kind) - 1; }

void TChartDecorations::CreateLegendShape() { FLegendShape = std::make_unique<TLegendShape>(); }

// Returns null out of range, so callers may ask for axis 1 or 2 without checking how many exist.
TCustomAxis *TChartDecorations::CustomAxisAt(int Index) const
{
    if (Index < 0 || Index >= static_cast<int>(FChart.CustomAxes.size()))
        return nullptr;
    return &FChart.CustomAxes[static_cast<std::size_t>(Index)];
}

// Null when the axis has no group or the channel has no series in it.
const TChartSeries *TChartDecorations::SeriesOf(int AxisIndex, int ChannelIndex) const
{
    if (AxisIndex < 0 || AxisIndex >= static_cast<int>(FChart.SeriesGroups.size()))
        return nullptr;
    const std::vector<TChartSeries *> &group = FChart.SeriesGroups[static_cast<std::size_t>(AxisIndex)];
    if (ChannelIndex < 0 || ChannelIndex >= static_cast<int>(group.size()))
        return nullptr;
    return group[static_cast<std::size_t>(ChannelIndex)];
}

void TChartDecorations::ChartBeforeDrawAxes(QCPPainter *Painter)
{
    Painter->setFont(FChart.font());
    DrawLogo(Painter);
    DrawHeaderText(Painter);
    DrawLegend(Painter);

    const QRect plot = FChart.PlotRect();
    const int left = plot.left();
    const int right = plot.left() + plot.width();
    const int timeLine = plot.bottom();
    // The chart's value axes rise from the time axis line by the plot's height.
    const int top = timeLine - plot.height();
    const int capacity = AxisIndexOfToken(vtCapacity);
    // True only when a capacity axis exists and its page is the one shown.
    const bool capacityShown = capacity >= 0 && capacity == FPages.CurrentAxisIndex();
    TCustomAxis *current = FPages.CurrentAxis();

    // On its own page the capacity axis gets its grid across the bars. The chart writes its
    // labels at this very place; writing them twice would blur them.
    if (TCustomAxis *axis = CustomAxisAt(capacity); axis && capacityShown) {
        TAxisPlacement at;
        at.LineX = left;
        at.Top = top;
        at.Bottom = timeLine;
        at.Labels = false;
        at.Grid = true;
        at.GridLeft = left;
        at.GridRight = right;
        PaintValueAxis(Painter, axis->Axis, at);
    }

    Painter->setPen(FChart.TimeAxis()->basePen());
    // Without the capacity axis painted there, the left frame line is drawn, reaching one pixel
    // past the time axis line.
    if (!capacityShown)
        Painter->drawLine(QLineF(left, top, left, timeLine + 1));

    if (current) {
        // The page's value range, framed at its two ends.
        Painter->setPen(current->Axis->grid()->pen());
        for (double value : {current->Axis->range().upper, current->Axis->range().lower}) {
            const double y = current->Axis->coordToPixel(value);
            Painter->drawLine(QLineF(left, y, right, y));
        }
        // Set again on each paint, because InnerLabelledAxis clears the flag on axis 2 while the
        // all-lines tab is shown.
        current->LabelsOnAxis = true;
    }

    // The remaining axes are painted only on the all-lines tab.
    if (FPages.Tabs()->currentIndex() != 0)
        return;
    Painter->setPen(FChart.TimeAxis()->basePen());
    Painter->drawLine(QLineF(right, top, right, timeLine + 1));
    // Axis 1 stands on the plot's right edge with its labels to the right, outside the plot.
    if (TCustomAxis *axis = CustomAxisAt(1))
        PaintValueAxis(Painter, axis->Axis, HiddenAxisPlacement(*axis, right));
    // Axis 2 stands on the left edge with its labels to the right, inside the plot; its labels are
    // written in ChartAfterDraw.
    if (TCustomAxis *axis = InnerLabelledAxis()) {
        // Its labels come after the lines, which would otherwise cross them.
        TAxisPlacement at = HiddenAxisPlacement(*axis, left);
        at.Labels = false;
        PaintValueAxis(Painter, axis->Axis, at);
    }
}

TAxisPlacement TChartDecorations::HiddenAxisPlacement(const TCustomAxis &Axis, int LineX) const
{
    const QRect plot = FChart.PlotRect();
    TAxisPlacement at;
    at.LineX = LineX;
    // The chart's value axes rise from the time axis line by the plot's height.
    at.Top = plot.bottom() - plot.height();
    at.Bottom = plot.bottom();
    // Both hidden axes write their labels to the right of their line.
    at.LabelsRight = true;
    at.LabelsOnAxis = Axis.LabelsOnAxis;
    // Grid lines follow whether the chart shows the axis itself.
    at.Grid = Axis.Axis->visible();
    at.GridLeft = plot.left();
    at.GridRight = plot.left() + plot.width();
    return at;
}

// Though const, it changes axis 2 through the pointer: each call on the all-lines tab turns off
// its end labels.
TCustomAxis *TChartDecorations::InnerLabelledAxis() const
{
    if (FPages.Tabs()->currentIndex() != 0)
        return nullptr;
    TCustomAxis *axis = CustomAxisAt(2);
    // Inside the plot the end labels would sit on the frame lines, and the grid would strike
    // the others through.
    if (axis)
        axis->LabelsOnAxis = false;
    return axis;
}

// The boxes of axis 2's inner labels at the left plot edge, placed exactly as ChartAfterDraw
// writes them.
QVector<QRect> TChartDecorations::InnerLabelBoxes() const
{
    const TCustomAxis *axis = InnerLabelledAxis();
    return axis ? ValueLabelBoxes(axis->Axis, HiddenAxisPlacement(*axis, FChart.PlotRect().left())) : QVector<QRect>();
}

void TChartDecorations::ChartAfterDraw(QCPPainter *Painter)
{
    if (TCustomAxis *axis = InnerLabelledAxis()) {
        TAxisPlacement at = HiddenAxisPlacement(*axis, FChart.PlotRect().left());
        // Second pass over the inner axis: labels only, on white boxes over the series lines drawn
        // since the first pass.
        at.LineAndTicks = false;
        at.Grid = false;
        at.LabelBackground = true;
        PaintValueAxis(Painter, axis->Axis, at);
    }
    const int capacity = AxisIndexOfToken(vtCapacity);
    // The capacity page's bars stand on no time axis. A picture (no caching) has no hover to
    // read the notes with, so it carries their texts.
    if (capacity < 0 || capacity != FPages.CurrentAxisIndex()) {
        // pmNoCaching tells a painting into a picture apart from one on screen.
        PaintNoteMarks(*Painter, FChart, Painter->modes().testFlag(QCPPainter::pmNoCaching));
        return;
    }
    // The base line of the bars, along the time axis.
    const QRect plot = FChart.PlotRect();
    Painter->setPen(FChart.TimeAxis()->basePen());
    Painter->drawLine(QLineF(plot.left(), plot.bottom(), plot.left() + plot.width(), plot.bottom()));
}

void TChartDecorations::DrawLogo(QPainter *Painter)
{
    if (!FLogo || FLogo->isNull())
        return;
    Painter->drawImage(QPoint(HeaderInset, HeaderInset), *FLogo);
    FLogoRect = QRect(QPoint(HeaderInset, HeaderInset), FLogo->size());
}

void TChartDecorations::DrawHeaderText(QPainter *Painter)
{
    // Example: a 64 px logo at x 20 puts the header text at 20 + 64 + 20 = 104.
    const int x = FLogoRect.x() + FLogoRect.width() + HeaderInset;
    const QString title = LoadStr(TTextId::AppTitle);
    const QString version = FormatText(LoadStr(TTextId::AppVersionLine), {AppVersionText});
    const QString library =
        FormatText(LoadStr(TTextId::LibraryVersionLine), {KRVChargerVersionMajor + 0LL, KRVChargerVersionMinor + 0LL});

    const QFont kept = Painter->font();
    Painter->setPen(ChartTextColor);
    Painter->setBrush(Qt::NoBrush);
    QFont bold = kept;
    bold.setBold(true);
    // Only the title is bold at 10 points; the other lines go back to the chart's font.
    bold.setPointSize(10);
    Painter->setFont(bold);
    const int y1 = FLogoRect.y();
    DrawTextAt(Painter, x, y1, title);

    Painter->setFont(kept);
    // Each following line sits one font height plus 10 px below the one above it.
    const int y2 = y1 + Painter->fontMetrics().height() + HeaderLineGap;
    DrawTextAt(Painter, x, y2, version);
    const int y3 = y2 + Painter->fontMetrics().height() + HeaderLineGap;
    DrawTextAt(Painter, x, y3, library);
    Painter->setFont(kept);
}

QString TChartDecorations::LegendLabel(const TChannelRow &Row)
{
    // Channels are numbered from 1; a row without a description shows only its number.
    const long long number = Row.ChannelIndex + 1LL;
    if (Row.Description.isEmpty())
        return FormatText(LoadStr(TTextId::ChannelNumber), {number});
    return FormatText(LoadStr(TTextId::ChannelWithDescription), {number, Row.Description});
}

TChartDecorations::TLegendLayout TChartDecorations::LayoutLegend() const
{
    const QFontMetrics metrics(FChart.font(), &FChart);
    TLegendLayout layout;
    for (const TChannelRow &row : FRows)
        layout.LabelWidth = std::max(layout.LabelWidth, metrics.horizontalAdvance(LegendLabel(row)));

    layout.Kinds = FPages.ShownKinds();

    // Example: a 60 px label column and two kinds with 40 px names: 60 + 8 + 2 * (4 + 12 + 4 + 40)
    // = 188 px.
    int width = layout.LabelWidth + 2 * LegendPadding;
    for (TValueToken kind : layout.Kinds)
        width += LegendPadding + SwatchSize + LegendPadding + metrics.horizontalAdvance(KindName(kind));
    const auto checked = std::count_if(FRows.begin(), FRows.end(), [](const TChannelRow &Row) { return Row.Checked; });
    // Height is 20 px per checked row; with no row checked it is 0, and DrawLegend then draws
    // nothing.
    layout.Size = QSize(width, LegendRowHeight * static_cast<int>(checked));
    return layout;
}

QSize TChartDecorations::MeasureLegend() const { return LayoutLegend().Size; }

QRect TChartDecorations::LegendBox() const
{
    const QSize size = MeasureLegend();
    const int right = FChart.viewport().width();
    // The box's right edge sits 20 px from the viewport's right, its bottom 20 px above the top
    // margin; example: viewport 800 and width 188 give left 592.
    return QRect(right - HeaderInset - size.width(), FChart.Margins().top() - HeaderInset - size.height(), size.width(),
                 size.height());
}

void TChartDecorations::DrawLegend(QPainter *Painter)
{
    const TLegendLayout layout = LayoutLegend();
    if (!FShowLegend || !FShowLegend->isChecked() || layout.Size.height() <= 0)
        return;
    const QRect box = LegendBox();
    FLegendShape->Paint(Painter, box);

    int row = 0;
    for (const TChannelRow &channel : FRows) {
        if (!channel.Checked)
            continue;
        // row counts only checked channels, so unchecked ones leave no gap.
        const int y = box.top() + LegendRowHeight * row + LegendPadding;
        DrawLegendText(Painter, box.left() + LegendPadding, y, LegendLabel(channel));
        int x = box.left() + layout.LabelWidth + LegendPadding;
        for (TValueToken kind : layout.Kinds) {
            const int swatchX = x + LegendPadding;
            // Without a series the swatch is left out but the name is still written, keeping the
            // columns aligned.
            if (const TChartSeries *series = SeriesOf(AxisIndexOfToken(kind), channel.ChannelIndex))
                DrawLegendSwatch(Painter, swatchX, y, series->Color());
            // The next kind starts where this name's text ends.
            x = DrawLegendText(Painter, swatchX + SwatchSize + LegendPadding, y, KindName(kind)).x();
        }
        ++row;
    }
}

QPoint TChartDecorations::DrawLegendSwatch(QPainter *Painter, int X, int Y, const QColor &Color)
{
    Painter->setPen(SwatchFrameColor);
    Painter->setBrush(Qt::NoBrush);
    // The frame covers 12 px square and the fill the 10 px inside it; the returned point is the
    // swatch's right edge.
    Painter->drawRect(QRect(X, Y, SwatchSize - 1, SwatchSize - 1));
    Painter->fillRect(QRect(X + 1, Y + 1, SwatchSize - 2, SwatchSize - 2), Color);
    return QPoint(X + SwatchSize, Y);
}

QPoint TChartDecorations::DrawLegendText(QPainter *Painter, int X, int Y, const QString &Text)
{
    Painter->setBrush(Qt::NoBrush);
    Painter->setPen(ChartTextColor);
    DrawTextAt(Painter, X, Y, Text);
    // Returns the point just past the text, for the next item on the row.
    return QPoint(X + Painter->fontMetrics().horizontalAdvance(Text), Y);
}
