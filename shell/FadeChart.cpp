/*
 * Draws the cells view's fade chart with four graphs. Show clears them all, then plots each
 * charge's capacity at its start time, in seconds, as complete or cut. While the trend is not
 * ftTooFew, it adds the trend line and the end-of-life line, each drawn by its two end points. It
 * then sets the axes: a day beyond the first and last start, and 15 % headroom above the highest
 * capacity.
 */
#include "FadeChart.h"

#include "recordings/ChargeHistory.h"
#include "resources/Texts.h"

#include <algorithm>

namespace {

constexpr double SecondMs = 1000.0;

// Qt::NoPen gives a graph of points only, with no connecting line.
QCPGraph *AddGraph(QCustomPlot &Plot, const QColor &Color, QCPScatterStyle Points, Qt::PenStyle Line)
{
    QCPGraph *graph = Plot.addGraph();
    graph->setPen(QPen(Color, 2, Line));
    graph->setScatterStyle(Points);
    graph->setLineStyle(Line == Qt::NoPen ? QCPGraph::lsNone : QCPGraph::lsLine);
    return graph;
}

} // namespace

TFadeChart::TFadeChart(QWidget *Parent) : QCustomPlot(Parent)
{
    setObjectName(QStringLiteral("FadeChart"));
    // On the chart's white background whatever the desktop's palette, as the main chart.
    setBackground(Qt::white);
    // The date ticker reads keys as seconds since the epoch, hence the division of StartedMs by
    // SecondMs in Show.
    auto dates = QSharedPointer<QCPAxisTickerDateTime>::create();
    dates->setDateTimeFormat(QStringLiteral("yyyy-MM-dd"));
    dates->setTickCount(4);
    xAxis->setTicker(dates);
    yAxis->setLabel(LoadStr(TTextId::CellsChartCapacity));
    const QColor blue(31, 119, 180);
    Complete = AddGraph(*this, blue, QCPScatterStyle(QCPScatterStyle::ssDisc, blue, blue, 8), Qt::NoPen);
    Cut = AddGraph(*this, blue, QCPScatterStyle(QCPScatterStyle::ssCircle, QPen(blue, 1.5), Qt::white, 8), Qt::NoPen);
    Trend = AddGraph(*this, QColor(214, 39, 40), QCPScatterStyle(), Qt::SolidLine);
    EndOfLife = AddGraph(*this, QColor(127, 127, 127), QCPScatterStyle(), Qt::DashLine);
    Complete->setName(LoadStr(TTextId::CellsChartComplete));
    Cut->setName(LoadStr(TTextId::CellsChartCut));
    Trend->setName(LoadStr(TTextId::CellsChartTrend));
    EndOfLife->setName(LoadStr(TTextId::CellsChartEndOfLife));
    legend->setVisible(true);
    axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignBottom | Qt::AlignLeft);
}

void TFadeChart::Show(const std::vector<TCharge> &Charges, const TFadeTrend &Fade)
{
    for (QCPGraph *graph : {Complete, Cut, Trend, EndOfLife})
        graph->data()->clear();
    double top = 0;
    double first = 0, last = 0;
    for (const TCharge &charge : Charges) {
        const double at = double(charge.StartedMs) / SecondMs;
        (IsComplete(charge) ? Complete : Cut)->addData(at, charge.Capacity);
        top = std::max(top, double(charge.Capacity));
        // The first start is the smallest; 0 stands for none seen yet.
        first = first == 0 ? at : std::min(first, at);
        last = std::max(last, at);
    }
    if (Fade.Kind != TFadeTrend::ftTooFew) {
        // Two points make each straight line. The trend is evaluated back in milliseconds at the
        // first and last start, and the end-of-life line is flat at EndOfLife times the best
        // capacity.
        for (double at : {first, last})
            Trend->addData(at, Fade.At(std::int64_t(at * SecondMs)));
        for (double at : {first, last})
            EndOfLife->addData(at, TFadeTrend::EndOfLife * Fade.Best);
    }
    // A day either side, so that a single charge is not on the edge.
    constexpr double DaySeconds = 86'400;
    // Starts at 1,700,000,000 s and 1,700,864,000 s give a range from 1,699,913,600 to
    // 1,700,950,400.
    xAxis->setRange(first - DaySeconds, last + DaySeconds);
    // Top 2000 gives 0 to 2300; with no charges, top is 0 and the range is 0 to 1000.
    yAxis->setRange(0, top > 0 ? top * 1.15 : 1000);
    replot(rpQueuedReplot);
}
