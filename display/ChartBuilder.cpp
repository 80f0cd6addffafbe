/*
 * Builds the chart's custom axes and series groups from a list of value kinds, then one series for
 * each kind and channel, with ranges, pens and colours from the settings store. BuildAxes adds a
 * group only for an axis that could be configured, and removes the axis that could not.
 * BuildSeries pairs list entry i with axis i and group i, so it expects BuildAxes to have run on
 * the same list. Series are numbered in the order they are built, and that number picks the stored
 * pen.
 */
#include "ChartBuilder.h"

#include "AxisPainter.h"
#include "ChartTickers.h"
#include "KRVChart.h"
#include "resources/Texts.h"
#include "settings/ChartSettings.h"
#include "settings/Constant.h"
#include "settings/TextFormat.h"

#include <stdexcept>

namespace {

// Indexes the name table by the kind's ordinal.
QString KindName(TValueToken Kind) { return ValueTokenNames[static_cast<std::size_t>(Kind)]; }

void ConfigureAxis(TKRVChart &Chart, TCustomAxis &Custom, int AxisIndex, TValueToken Kind)
{
    const QString format = AxisLabelFormat(Kind);
    // Only the three kinds with a label format get an axis; the throw makes BuildAxes drop this
    // one.
    if (format.isEmpty())
        throw std::invalid_argument("value kind without an axis");
    // The stored range is read by the kind's position in the list, together with the kind.
    const TAxisRange range = ReadAxisRange(AxisIndex, Kind);
    QCPAxis *axis = Custom.Axis;
    Custom.LabelFormat = format;
    Custom.Caption = KindName(Kind);
    axis->setTicker(QSharedPointer<QCPAxisTicker>(new TFormatTicker(format)));
    axis->setRange(range.Lower, range.Upper);
    // Value axes copy the time axis's line and grid pens, so all axes look alike.
    axis->setBasePen(Chart.TimeAxis()->basePen());
    axis->grid()->setPen(Chart.TimeAxis()->grid()->pen());
    axis->grid()->setSubGridVisible(false);
    axis->setSubTicks(false);
    axis->setTickLengthIn(0);
    axis->setTickLengthOut(AxisTickLength);
    // The separation counts from the axis line; the chart counts its padding from the tick's end.
    axis->setTickLabelPadding(AxisLabelSeparation - AxisTickLength);
    // The caption names the series; the axis shows no title.
    axis->setLabel(QString());
}

} // namespace

QString AxisLabelFormat(TValueToken Kind)
{
    switch (Kind) {
    case vtUnLoadVoltage:
        return QStringLiteral("#0.000 V");
    case vtCurrent:
        return QStringLiteral("#0 mA");
    case vtCapacity:
        return QStringLiteral("#0 mAh");
    default:
        return {};
    }
}

void FreeAxes(TKRVChart &Chart)
{
    while (!Chart.SeriesGroups.empty())
        Chart.SeriesGroups.pop_back();
    for (int i = static_cast<int>(Chart.CustomAxes.size()) - 1; i >= 0; --i)
        Chart.FreeCustomAxis(i);
}

void BuildAxes(TKRVChart &Chart, const TValueTokenList &AxisValueTokens)
{
    // Series hang on the axes, so they are freed before the axes go.
    FreeSeries(Chart);
    FreeAxes(Chart);
    for (std::size_t i = 0; i < AxisValueTokens.size(); ++i) {
        TCustomAxis &custom = Chart.AddCustomAxis();
        try {
            ConfigureAxis(Chart, custom, static_cast<int>(i), AxisValueTokens[i]);
        } catch (const std::exception &) {
            // Removes the axis just added, which is the last one; no group is pushed for it.
            Chart.FreeCustomAxis(static_cast<int>(Chart.CustomAxes.size()) - 1);
            continue;
        }
        Chart.SeriesGroups.emplace_back();
    }
}

void FreeSeries(TKRVChart &Chart)
{
    // Groups hold pointers into Series, so they are emptied before Series is cleared.
    for (auto group = Chart.SeriesGroups.rbegin(); group != Chart.SeriesGroups.rend(); ++group)
        group->clear();
    Chart.Series.clear();
}

void BuildSeries(TKRVChart &Chart, const TValueTokenList &AxisValueTokens, int ChannelCount, int SelectedTab,
                 QWidget *Owner)
{
    FreeSeries(Chart);
    for (std::size_t i = 0; i < AxisValueTokens.size(); ++i) {
        const TValueToken kind = AxisValueTokens[i];
        for (int j = 0; j < ChannelCount; ++j) {
            try {
                // The throw is caught below, so a kind without an axis gives one warning per
                // channel.
                if (i >= Chart.SeriesGroups.size() || i >= Chart.CustomAxes.size())
                    throw std::out_of_range("no axis for the series");
                TCustomAxis &axis = Chart.CustomAxes[i];
                // Capacity is drawn as bars marked with its label format; the other kinds are
                // lines with the stored width.
                const bool bar = kind == vtCapacity;
                TChartSeries &series =
                    Chart.AddSeries(bar ? TChartSeries::TKind::Bar : TChartSeries::TKind::Line, axis.Axis);
                Chart.SeriesGroups[i].push_back(&series);
                // Example: with 4 channels and no failures, axis 1 channel 2 is series 1*4 + 2 = 6
                // and takes stored pen 6.
                const int n = static_cast<int>(Chart.Series.size()) - 1;
                const TLinePen pen = ReadLinePen(n);
                series.SetColor(FromStoredColor(pen.Color));
                if (!bar)
                    series.SetPenWidth(pen.Width);
                else
                    series.SetMarkFormat(AxisLabelFormat(kind));
                series.Tag = n;
                // The title carries the channel number, counted from 1, and the axis caption.
                series.SetTitle(FormatText(LoadStr(TTextId::SeriesTitle), {j + 1LL, axis.Caption}));
                // Tab 0 activates every series; tab k activates only axis k-1's series, so tab 2
                // shows axis 1.
                series.SetActive(SelectedTab == 0 || SelectedTab == static_cast<int>(i) + 1);
            } catch (const std::exception &) {
                ShowWarning(Owner, FormatText(LoadStr(TTextId::AxisAccessError), {KindName(kind)}),
                            LoadStr(TTextId::AppTitle));
            }
        }
    }
}
