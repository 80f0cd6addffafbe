/*
 * Draws several charges over each other in three stacked axis rects (voltage, current, capacity)
 * that share one time axis, with the legend in its own row above. SetCharges builds three graphs
 * per charge in one colour and then ShowAll fits the view. The mouse handlers keep the hover
 * position, and paintEvent draws the read-out that ReadoutAt builds from the shown curves. The
 * wheel handler picks the zoom direction before the base class zooms; a double-click and Home fit
 * everything again.
 */
#include "CompareChart.h"

#include "display/KRVChart.h"
#include "resources/Texts.h"
#include "settings/TextFormat.h"

#include <QDateTime>

#include <algorithm>
#include <array>

namespace {

// Four colours told apart also by those who confuse red and green.
const std::array<QColor, 4> Colors{QColor(0, 114, 178), QColor(230, 159, 0), QColor(0, 158, 115),
                                   QColor(204, 121, 167)};
constexpr double MinuteHours = 1.0 / 60;

enum TPlot { pVolts, pMilliAmps, pMilliAmpHours, pPlots };

QString HoursText(double Hours)
{
    // Hours 2.25 gives 135 minutes and "2:15"; a cursor left of the start gives negative hours,
    // clamped to "0:00".
    const auto minutes = std::max<long long>(0, std::llround(Hours * 60));
    return QStringLiteral("%1:%2").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

QString CompareName(const TCharge &Charge)
{
    // Channel index 0 shows as number 1.
    const QString label =
        Charge.Label.isEmpty() ? FormatText(LoadStr(TTextId::ChannelNumber), {Charge.Channel + 1LL}) : Charge.Label;
    return FormatText(LoadStr(TTextId::ChargeLabelFormat),
                      {label, QDateTime::fromMSecsSinceEpoch(Charge.StartedMs).toString(QStringLiteral("yyyy-MM-dd")),
                       static_cast<long long>(Charge.Capacity)});
}

TCompareChart::TCompareChart(QWidget *Parent) : QCustomPlot(Parent)
{
    setObjectName(QStringLiteral("CompareChart"));
    setBackground(Qt::white);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    // Days of frames draw as many short segments: one polyline of them strokes far slower.
    setPlottingHint(QCP::phFastPolylines, true);
    // The legend in a row of its own above the plots, its entries side by side.
    QCPAxisRect *top = axisRect();
    // The legend leaves the first rect's inset, the rect leaves the grid, and simplify drops the
    // empty cell, so the legend can take row 0 and the plots rows 1 to 3.
    top->insetLayout()->take(legend);
    plotLayout()->take(top);
    plotLayout()->simplify();
    plotLayout()->addElement(0, 0, legend);
    legend->setVisible(true);
    legend->setFillOrder(QCPLayoutGrid::foColumnsFirst);
    // Columns first with a wrap of 2: at most two entries side by side, then a new row.
    legend->setWrap(2);
    legend->setBorderPen(Qt::NoPen);
    // A near-zero stretch keeps the legend row at its minimum height and gives the rest to the
    // plots.
    plotLayout()->setRowStretchFactor(0, 0.001);

    // The default axis rect becomes the voltage plot; the loop adds new rects only for the other
    // two.
    Plots.push_back(top);
    auto *margins = new QCPMarginGroup(this);
    const TTextId titles[pPlots] = {TTextId::CompareVoltageAxis, TTextId::CompareCurrentAxis,
                                    TTextId::CompareCapacityAxis};
    for (int i = 0; i < pPlots; ++i) {
        if (i > 0)
            Plots.push_back(new QCPAxisRect(this));
        QCPAxisRect *plot = Plots[std::size_t(i)];
        plotLayout()->addElement(i + 1, 0, plot);
        // Equal left and right margins keep the time axes lined up when the value labels differ in
        // width.
        plot->setMarginGroup(QCP::msLeft | QCP::msRight, margins);
        plot->axis(QCPAxis::atLeft)->setLabel(LoadStr(titles[i]));
        plot->setRangeDrag(Qt::Horizontal);
        plot->setRangeZoom(Qt::Horizontal);
        QCPAxis *time = plot->axis(QCPAxis::atBottom);
        // Only the bottom plot labels its time ticks.
        time->setTickLabels(i == pPlots - 1);
        // One time axis for the three: a zoom or drag in one moves the others.
        connect(time, qOverload<const QCPRange &>(&QCPAxis::rangeChanged), this, [this, time](const QCPRange &Range) {
            for (QCPAxisRect *other : Plots)
                if (other->axis(QCPAxis::atBottom) != time)
                    other->axis(QCPAxis::atBottom)->setRange(Range);
        });
    }
    Plots.back()->axis(QCPAxis::atBottom)->setLabel(LoadStr(TTextId::CompareTimeAxis));
}

void TCompareChart::SetCharges(const std::vector<TChargeFrames> &Charges)
{
    clearGraphs();
    legend->clearItems();
    FShown.clear();
    for (std::size_t i = 0; i < Charges.size(); ++i) {
        // The colours repeat every four charges: the fifth takes the first one's colour.
        TShown shown{CompareName(Charges[i].Charge), Colors[i % Colors.size()], CurveOf(Charges[i])};
        const std::vector<double> *values[pPlots] = {&shown.Curve.Volts, &shown.Curve.MilliAmps,
                                                     &shown.Curve.MilliAmpHours};
        for (int p = 0; p < pPlots; ++p) {
            QCPAxisRect *plot = Plots[std::size_t(p)];
            QCPGraph *graph = addGraph(plot->axis(QCPAxis::atBottom), plot->axis(QCPAxis::atLeft));
            graph->setPen(QPen(shown.Color, 1));
            graph->setAdaptiveSampling(true);
            // Keys are in time order: QCustomPlot need not sort them again.
            graph->setData(QVector<double>(shown.Curve.Hours.begin(), shown.Curve.Hours.end()),
                           QVector<double>(values[p]->begin(), values[p]->end()), true);
            graph->setName(shown.Name);
            // Only the voltage graph stays in the legend, so each charge is listed once.
            if (p != pVolts)
                graph->removeFromLegend();
        }
        FShown.push_back(std::move(shown));
    }
    ShowAll();
}

void TCompareChart::ShowAll()
{
    for (QCPAxisRect *plot : Plots) {
        for (QCPGraph *graph : plot->graphs())
            graph->rescaleAxes(graph != plot->graphs().front());
        // Widens each value range by ten percent around its centre so the curves clear the edges.
        plot->axis(QCPAxis::atLeft)->scaleRange(1.1);
    }
    QCPRange time = Plots.front()->axis(QCPAxis::atBottom)->range();
    // Time always starts at zero; a charge with a single point gives a zero-width range, so the
    // end is at least one minute. Setting the front axis moves the others through the link made in
    // the constructor.
    time.lower = 0;
    time.upper = std::max(time.upper, MinuteHours);
    Plots.front()->axis(QCPAxis::atBottom)->setRange(time);
    replot(rpQueuedReplot);
}

QRect TCompareChart::PlotArea() const
{
    QRect area;
    for (const QCPAxisRect *plot : Plots)
        area |= plot->rect();
    return area;
}

TReadout TCompareChart::ReadoutAt(double X) const
{
    TReadout readout;
    const double hours = Plots.front()->axis(QCPAxis::atBottom)->pixelToCoord(X);
    readout.WorkingTime = FormatText(LoadStr(TTextId::CompareElapsed), {HoursText(hours)});
    for (const TShown &shown : FShown) {
        const std::vector<double> &keys = shown.Curve.Hours;
        // The last point at or before the cursor; none before the charge's first or after its last.
        const auto after = std::upper_bound(keys.begin(), keys.end(), hours);
        // With keys {0, 0.5, 1.0}: at 0.7 h the point at 0.5 is read; at -0.1 the charge is
        // skipped; at 1.01 the last point is read, as it is within a minute; at 1.1 it is skipped.
        // Empty keys give begin and are skipped before back() is read.
        if (after == keys.begin() || (after == keys.end() && hours > keys.back() + MinuteHours))
            continue;
        const auto at = std::size_t(after - keys.begin() - 1);
        TReadout::TLine line;
        line.Label = shown.Name;
        // The three values follow the plots' order: voltage, current, capacity.
        line.Values = {{shown.Color, FormatText(QStringLiteral("%.3f V"), {shown.Curve.Volts[at]})},
                       {shown.Color, QStringLiteral("%1 mA").arg(shown.Curve.MilliAmps[at])},
                       {shown.Color, QStringLiteral("%1 mAh").arg(shown.Curve.MilliAmpHours[at])}};
        readout.Lines.push_back(std::move(line));
    }
    return readout;
}

void TCompareChart::resizeEvent(QResizeEvent *Event)
{
    // Three plots share the height: value labels at least three lines apart, so that a large
    // scale factor or a small screen gives fewer of them rather than labels over each other.
    const int plotHeight = Event->size().height() / int(Plots.size() + 1);
    for (QCPAxisRect *plot : Plots)
        plot->axis(QCPAxis::atLeft)->ticker()->setTickCount(std::max(2, plotHeight / (3 * fontMetrics().height())));
    QCustomPlot::resizeEvent(Event);
}

void TCompareChart::paintEvent(QPaintEvent *Event)
{
    // The chart is painted first so the read-out lies over it.
    QCustomPlot::paintEvent(Event);
    // On screen only: a saved picture has no cursor.
    if (!FHoverX || FShown.empty())
        return;
    QPainter painter(this);
    PaintReadout(painter, font(), PlotArea(), ReadoutAt(*FHoverX), *FHoverX);
}

void TCompareChart::mouseMoveEvent(QMouseEvent *Event)
{
    QCustomPlot::mouseMoveEvent(Event);
    const double x = Event->position().x();
    const QRect area = PlotArea();
    // Outside the plots the read-out is hidden.
    FHoverX = area.contains(Event->position().toPoint()) ? std::optional<double>(x) : std::nullopt;
    update();
}

void TCompareChart::leaveEvent(QEvent *Event)
{
    QCustomPlot::leaveEvent(Event);
    FHoverX.reset();
    update();
}

void TCompareChart::wheelEvent(QWheelEvent *Event)
{
    const bool values = Event->modifiers().testFlag(Qt::ControlModifier);
    // The zoom direction must be set before the base handler applies the wheel.
    for (QCPAxisRect *plot : Plots)
        plot->setRangeZoom(values ? Qt::Vertical : Qt::Horizontal);
    QCustomPlot::wheelEvent(Event);
}

void TCompareChart::mouseDoubleClickEvent(QMouseEvent *Event)
{
    QCustomPlot::mouseDoubleClickEvent(Event);
    ShowAll();
}

void TCompareChart::keyPressEvent(QKeyEvent *Event)
{
    if (Event->key() == Qt::Key_Home) {
        ShowAll();
        return;
    }
    QCustomPlot::keyPressEvent(Event);
}
