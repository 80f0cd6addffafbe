/*
 * Runs the chart's pages: the all-lines page at tab 0 and one page per kind in FAxisValueTokens at
 * tab i+1. It also runs the time window shown. A tab change hides every axis and series, then
 * shows the page's axis and the series of checked rows, and checks the matching page command.
 * UpdateChartScroll runs with new data: it picks the live start, moves along while auto-scroll is
 * on, and hands the result to LayOut. LayOut sets the scrollbar and the chart's time range. The
 * gestures change FView. ForgetGestures puts back the value ranges and resets FView, and
 * BackToLive adds the return to paging. RunShow and RepaintDataBox are optional hooks.
 */
#include "ChartPages.h"

#include "AxisPainter.h"
#include "ChartGestures.h"
#include "ChartSeries.h"
#include "KRVChart.h"
#include "charger/KRVCharger.h"
#include "resources/Texts.h"
#include "settings/ChartSettings.h"
#include "settings/Constant.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTabBar>
#include <QToolBar>

#include <algorithm>
#include <cmath>

namespace {

// The kind's value is its index into the tables of names, captions, icons, hints and shortcuts.
std::size_t KindIndex(TValueToken Kind) { return static_cast<std::size_t>(Kind); }

// Inserts Action into the actions of a menu or toolbar right after Anchor + Offset places.
void InsertAfter(QWidget *Container, QAction *Anchor, int Offset, QAction *Action)
{
    const QList<QAction *> actions = Container->actions();
    const qsizetype at = actions.indexOf(Anchor);
    const qsizetype before = at < 0 ? actions.size() : at + Offset + 1;
    Container->insertAction(before < actions.size() ? actions[before] : nullptr, Action);
}

} // namespace

TChartPages::TChartPages(TKRVChart &Chart, TKRVCharger &Charger, TChannelRows &Rows,
                         const TValueTokenList &AxisValueTokens, QTabBar *Tabs, QScrollBar *ScrollBar,
                         QWidget *ActionOwner)
    : QObject(ActionOwner), FChart(Chart), FCharger(Charger), FRows(Rows), FAxisValueTokens(AxisValueTokens),
      FTabs(Tabs), FScrollBar(ScrollBar), FActionOwner(ActionOwner), FScroll(ScrollBar)
{
    FScroll.SetPageSize(0);
    connect(FTabs, &QTabBar::currentChanged, this, [this](int Index) { tsTabPageChange(Index); });
    // Axis ranges change with the options; the labels' room follows them.
    FChart.OnValueRangeChanged = [pages = QPointer<TChartPages>(this)] {
        if (pages)
            pages->FitMargins();
    };
    connect(FScrollBar, &QScrollBar::valueChanged, this, [this](int Value) { scrlbrChartScroll(Value); });
    // The gestures take this object as parent and are deleted with it.
    FGestures = new TChartGestures(FChart, *this);
}

void TChartPages::BuildPageCommands(QMenu *ChartMenu, QToolBar *ChartToolbar)
{
    // Automatic scrolling switched on again after a gesture is the way back to live.
    connect(actAutoScroll, &QAction::toggled, this, [this](bool On) {
        // Only a view moved by a gesture needs the return; a plain toggle leaves the view as it
        // is.
        if (On && FView.Moved())
            BackToLive();
    });
    {
        // Filling the tabs is no page switch.
        const QSignalBlocker blocker(FTabs);
        // The blocker keeps currentChanged from calling tsTabPageChange while tabs are removed and
        // added.
        while (FTabs->count() > 0)
            FTabs->removeTab(FTabs->count() - 1);
        // Tab 0 is all lines and tab i+1 is FAxisValueTokens[i], the mapping PageOfToken and
        // tsTabPageChange rely on.
        FTabs->addTab(LoadStr(TTextId::AllLinesTab));
        for (TValueToken kind : FAxisValueTokens)
            FTabs->addTab(ValueTokenNames[KindIndex(kind)]);
    }

    for (TValueToken kind : FAxisValueTokens) {
        auto *action = new QAction(FActionOwner);
        action->setText(ValueTokenCaptions[KindIndex(kind)]);
        action->setCheckable(true);
        // The copied category lets FindPageAction find these commands, and the shared group keeps
        // a single page command checked.
        action->setProperty(ActionCategoryProperty, actShowAllLine->property(ActionCategoryProperty));
        if (actShowAllLine->actionGroup())
            actShowAllLine->actionGroup()->addAction(action);
        // The kind is stored as an int in the command's data and read back by ShowPageExecute and
        // FindPageAction.
        action->setData(static_cast<int>(kind));
        action->setIcon(LoadAppIcon(ValueTokenImages[KindIndex(kind)]));
        action->setShortcut(QKeySequence::fromString(ValueTokenShortcuts[KindIndex(kind)]));
        connect(action, &QAction::triggered, this, [this, action] { ShowPageExecute(action); });
        FActionOwner->addAction(action);
    }

    for (std::size_t i = 0; i < FAxisValueTokens.size(); ++i) {
        QAction *action = FindPageAction(FAxisValueTokens[i]);
        if (!action)
            continue;
        if (ChartMenu)
            InsertAfter(ChartMenu, actShowAllLine, static_cast<int>(i), action);
    }
    for (std::size_t i = 0; i < FAxisValueTokens.size(); ++i) {
        QAction *action = FindPageAction(FAxisValueTokens[i]);
        if (!action || !ChartToolbar)
            continue;
        InsertAfter(ChartToolbar, actShowAllLine, static_cast<int>(i), action);
        // The toolbar button says what the page shows.
        action->setToolTip(ValueTokenHints[KindIndex(FAxisValueTokens[i])]);
    }
}

QAction *TChartPages::FindPageAction(TValueToken Kind) const
{
    const QList<QAction *> actions = FActionOwner->actions();
    const QVariant category = actShowAllLine->property(ActionCategoryProperty);
    // The search runs from the end, so the command added last for a kind is found when commands
    // were built more than once.
    for (qsizetype i = actions.size() - 1; i >= 0; --i) {
        QAction *action = actions[i];
        if (action->property(ActionCategoryProperty) == category && action->data().toInt() == static_cast<int>(Kind))
            return action;
    }
    return nullptr;
}

int TChartPages::PageOfToken(TValueToken Kind) const
{
    const auto at = std::find(FAxisValueTokens.begin(), FAxisValueTokens.end(), Kind);
    // A kind with no page maps to tab 0, the all-lines page.
    return at == FAxisValueTokens.end() ? 0 : static_cast<int>(at - FAxisValueTokens.begin()) + 1;
}

void TChartPages::ShowPageExecute(QAction *Sender)
{
    FTabs->setCurrentIndex(PageOfToken(static_cast<TValueToken>(Sender->data().toInt())));
}

// The sender's data is used directly as the tab index.
void TChartPages::actShowUnLoadVoltageExecute(QAction *Sender) { FTabs->setCurrentIndex(Sender->data().toInt()); }

TCustomAxis *TChartPages::CurrentAxis() const
{
    // FCurrentAxis is -1 when there are no axes; that and any index past the axes give null.
    if (FCurrentAxis < 0 || FCurrentAxis >= static_cast<int>(FChart.CustomAxes.size()))
        return nullptr;
    return &FChart.CustomAxes[static_cast<std::size_t>(FCurrentAxis)];
}

void TChartPages::tsTabPageChange(int NewTab)
{
    for (TCustomAxis &custom : FChart.CustomAxes) {
        custom.Axis->setVisible(false);
        custom.Axis->grid()->setVisible(false);
    }
    for (const std::unique_ptr<TChartSeries> &series : FChart.Series)
        series->SetActive(false);

    if (NewTab <= 0) {
        // On the all-lines page axis 0 is current; groups 1 and 2 are the only ones marked
        // OtherSide.
        FCurrentAxis = FChart.CustomAxes.empty() ? -1 : 0;
        for (std::size_t i = 0; i < FChart.SeriesGroups.size(); ++i)
            ShowAxisSeries(static_cast<int>(i), i == 1 || i == 2);
        actShowAllLine->setChecked(true);
    } else {
        FCurrentAxis = NewTab - 1;
        ShowAxisSeries(NewTab - 1, false);
        // Checks the page command too, so a switch made on the tab bar shows on the menu and
        // toolbar.
        if (NewTab - 1 < static_cast<int>(FAxisValueTokens.size()))
            if (QAction *action = FindPageAction(FAxisValueTokens[static_cast<std::size_t>(NewTab - 1)]))
                action->setChecked(true);
    }
    FitMargins();
    Repaint();
    if (RunShow)
        RunShow();
}

void TChartPages::FitMargins()
{
    // The page's own axis is drawn at the left; with all lines the current axis is painted at
    // the right edge with its labels outside, so the right margin equals the left one.
    const TCustomAxis *current = CurrentAxis();
    // The left margin is the larger of the fixed minimum and the label room of the current axis.
    const int left = std::max(TKRVChart::LeftMargin, current ? ValueLabelRoom(current->Axis) : 0);
    int right = TKRVChart::PageRightMargin;
    if (FTabs->currentIndex() <= 0) {
        right = left;
        // On the all-lines page the right margin also makes room for axis 1's labels.
        if (FChart.CustomAxes.size() > 1)
            right = std::max(right, ValueLabelRoom(FChart.CustomAxes[1].Axis));
    }
    FChart.SetMargins(left, right);
}

void TChartPages::ShowAxisSeries(int AxisIndex, bool OtherSide)
{
    if (AxisIndex < 0 || AxisIndex >= static_cast<int>(FChart.CustomAxes.size()))
        return;
    TCustomAxis &custom = FChart.CustomAxes[static_cast<std::size_t>(AxisIndex)];
    // Only the current axis shows with its grid; the series of the other axes still show for
    // checked rows.
    const bool current = AxisIndex == FCurrentAxis;
    custom.Axis->setVisible(current);
    custom.Axis->grid()->setVisible(current);
    custom.OtherSide = OtherSide;
    if (AxisIndex >= static_cast<int>(FChart.SeriesGroups.size()))
        return;
    const std::vector<TChartSeries *> &group = FChart.SeriesGroups[static_cast<std::size_t>(AxisIndex)];
    for (const TChannelRow &row : FRows) {
        if (row.ChannelIndex < 0 || row.ChannelIndex >= static_cast<int>(group.size()))
            return;
        group[static_cast<std::size_t>(row.ChannelIndex)]->SetActive(row.Checked);
    }
}

void TChartPages::UpdateChartScroll(std::int64_t Delta)
{
    const std::int64_t steps = FCharger.SampleCount();
    // A cleared or new recording starts on the paging rules.
    if (steps < FScrolledSteps) {
        FView.Cursor.reset();
        if (FView.Moved())
            ForgetGestures();
    }
    const std::int64_t page = ViewSamples();
    const bool allow = actAllowScrollChart->isChecked();
    // The bar spans at least a page, capped to int.
    const int total = static_cast<int>(std::min<std::int64_t>(std::max(steps, page), INT32_MAX));
    FScroll.SetMax(total);

    const std::int64_t live = LiveFirstStep(total, page);
    if (Delta <= 0) {
        FScroll.SetPosition(static_cast<int>(live));
        // Held means live stopped short of the newest page because the last point lies earlier.
        FHeldAtLastPoint = live < total - page;
    } else if (page < steps && actAutoScroll->isChecked()) {
        // The view moves along by the steps counted since the last update, not by the steps
        // since the last point: past skipped frames it would run past the data. It never
        // passes the newest step, nor the last point once no channel charges.
        const std::int64_t moved = std::max<std::int64_t>(0, steps - FScrolledSteps);
        const std::int64_t position = FScroll.Position();
        std::int64_t next = std::min<std::int64_t>(position + moved, live);
        // Once held, the view jumps straight to live when live reaches the newest page again.
        if (FHeldAtLastPoint && live == total - page)
            next = live;
        FHeldAtLastPoint = next < position + moved;
        // The view never moves backwards here.
        FScroll.SetPosition(static_cast<int>(std::max(position, next)));
    }
    FScrolledSteps = steps;
    LayOut(steps, page, allow, Delta > 0);
}

void TChartPages::LayOut(std::int64_t Steps, std::int64_t Page, bool Allow, bool NewData)
{
    // When all data fits in the page the bar is disabled; the position is reset only when
    // scrolling is off.
    if (Page >= Steps) {
        if (!Allow)
            FScroll.SetPosition(0);
        FScroll.SetEnabled(false);
    } else if (Allow) {
        FScroll.SetPageSize(static_cast<int>(std::min<std::int64_t>(Page + 1, INT32_MAX)));
        FScroll.SetLargeChange(static_cast<int>(std::min<std::int64_t>(Page, INT32_MAX)));
        FScroll.SetMin(1);
        FScroll.SetEnabled(true);
    }

    if (Allow)
        FChart.SetTimeRange(std::max(1, FScroll.Position()), double(FScroll.Position()) + double(Page));
    else
        FChart.SetTimeAutoScale(true);
    // New data asks for a data repaint, anything else for a plain repaint.
    if (NewData)
        FChart.QueueDataRepaint();
    else
        FChart.QueueRepaint();
}

bool TChartPages::AnyChannelCharging() const
{
    const TKRVChannels &channels = FCharger.Channels();
    for (int i = 0; i < channels.Count(); ++i)
        if (channels.Items(i).State == csWorking)
            return true;
    return false;
}

// While any channel charges, live is the newest page. Otherwise it is the page ending at the
// latest point of any series with a graph. With 1000 steps, a page of 600 and the last point at
// 700, it starts at 100 rather than 400.
std::int64_t TChartPages::LiveFirstStep(std::int64_t Steps, std::int64_t Page) const
{
    const std::int64_t newest = Steps - Page;
    if (AnyChannelCharging())
        return newest;
    double last = -1;
    for (const std::unique_ptr<TChartSeries> &series : FChart.Series)
        if (series->Graph() && series->PointCount() > 0)
            last = std::max(last, series->MaxX());
    if (last < 0)
        return newest;
    return std::clamp<std::int64_t>(std::int64_t(std::ceil(last)) - Page, 0, newest);
}

void TChartPages::scrlbrChartScroll(int ScrollPos)
{
    // Moving the bar by hand ends the hold at the last point.
    FHeldAtLastPoint = false;
    const std::int64_t page = ViewSamples();
    // The position is clamped so a full page fits before Max.
    FScroll.SetPosition(static_cast<int>(std::min<std::int64_t>(FScroll.Max() - page, ScrollPos)));
    // The view starts where the thumb was held, also when the bar clamped the position.
    const int pos = FScroll.Position();
    FChart.SetTimeRange(pos, double(pos) + double(page));
    FChart.QueueRepaint();
}

std::int64_t TChartPages::Steps() const { return FCharger.SampleCount(); }

TValueTokenList TChartPages::ShownKinds() const
{
    const int page = FTabs->currentIndex();
    if (page <= 0)
        return FAxisValueTokens;
    if (page - 1 < static_cast<int>(FAxisValueTokens.size()))
        return {FAxisValueTokens[static_cast<std::size_t>(page - 1)]};
    return {};
}

std::optional<std::int64_t> TChartPages::StepNearPixel(double X) const
{
    const QCPRange view = FChart.TimeAxis()->range();
    const auto first = std::max<std::int64_t>(1, std::int64_t(std::ceil(view.lower)));
    const auto last = std::min<std::int64_t>(Steps(), std::int64_t(std::floor(view.upper)));
    if (first > last)
        return std::nullopt;
    return std::clamp<std::int64_t>(std::llround(FChart.TimeAxis()->pixelToCoord(X)), first, last);
}

void TChartPages::ZoomTime(double Anchor, double Factor)
{
    // Time zoom works only while scrolling is allowed.
    if (!actAllowScrollChart->isChecked())
        return;
    const std::int64_t steps = FCharger.SampleCount();
    // The widest window is at least PageSamples.
    const std::int64_t widest = std::max<std::int64_t>(steps, PageSamples);
    const TChartView::TWindow view{static_cast<std::int64_t>(FChart.TimeAxis()->range().lower), ViewSamples()};
    const TChartView::TWindow zoomed = TChartView::ZoomAround(view, Anchor, Factor, widest, std::max(steps, widest));
    if (zoomed == view)
        return;
    FView.SetZoom(zoomed.Width);
    const std::int64_t total = std::max(steps, zoomed.Width);
    FScroll.SetMax(static_cast<int>(std::min<std::int64_t>(total, INT32_MAX)));
    // A window narrower than the data gives a bar from 1 at the zoomed start. A window as wide as
    // the data or wider is set at the end.
    if (zoomed.Width < steps) {
        FScroll.SetMin(1);
        FScroll.SetPosition(static_cast<int>(zoomed.First));
    } else {
        FScroll.SetPosition(static_cast<int>(total - zoomed.Width));
    }
    LayOut(steps, zoomed.Width, true);
}

void TChartPages::PanTo(double First)
{
    // Panning needs scrolling allowed and a view narrower than the data.
    if (!actAllowScrollChart->isChecked() || ViewSamples() >= std::int64_t(FCharger.SampleCount()))
        return;
    FView.SetPanned();
    // Auto-scroll is switched off so new data does not pull the view back; switching it on later
    // returns to live.
    actAutoScroll->setChecked(false);
    scrlbrChartScroll(static_cast<int>(std::clamp<double>(std::round(First), FScroll.Min(), FScroll.Max())));
}

void TChartPages::ZoomValue(double Anchor, double Factor)
{
    TCustomAxis *current = CurrentAxis();
    if (!current)
        return;
    // Hands the axis range to FView; kept is the range FView holds for this axis, and it bounds
    // the zoom. With a kept size of 10, the new span must stay within 0.1..1000, or the zoom is
    // ignored.
    FView.KeepValueRange(FCurrentAxis, current->Axis->range());
    const QCPRange kept = FView.ValueRanges().at(FCurrentAxis);
    // Between a hundredth and a hundred times the range the axis had.
    const double span = current->Axis->range().size() * Factor;
    if (span < kept.size() / 100 || span > kept.size() * 100)
        return;
    current->Axis->setRange(TChartView::ZoomValue(current->Axis->range(), Anchor, Factor));
    FChart.QueueRepaint();
}

void TChartPages::ForgetGestures()
{
    // Puts back the saved value ranges of axes that still exist, then resets the view state.
    for (const auto &[index, range] : FView.ValueRanges())
        if (index >= 0 && index < static_cast<int>(FChart.CustomAxes.size()))
            FChart.CustomAxes[static_cast<std::size_t>(index)].Axis->setRange(range);
    FView.Reset();
}

void TChartPages::BackToLive()
{
    ForgetGestures();
    // Auto-scroll is checked only while it is enabled, which is while scrolling is allowed.
    if (actAutoScroll->isEnabled())
        actAutoScroll->setChecked(true);
    UpdateChartScroll(0);
}

void TChartPages::actAllowScrollChartExecute()
{
    ForgetGestures();
    actAutoScroll->setEnabled(actAllowScrollChart->isChecked());
    UpdateChartScroll(0);
}

void TChartPages::SetPageWidth(std::uint16_t Minutes)
{
    // With an unknown frame mode the page width stays as it was.
    if (FCharger.FrameMode() == fmUnknown)
        return;
    PageSamples = MinutesToSamples(Minutes);
}

void TChartPages::actShowLegendExecute() { Repaint(); }

void TChartPages::vstChannelInfoChecked(int RowIndex)
{
    if (RowIndex < 0 || RowIndex >= static_cast<int>(FRows.size()))
        return;
    const TChannelRow &row = FRows[static_cast<std::size_t>(RowIndex)];
    const int tab = FTabs->currentIndex();
    for (std::size_t i = 0; i < FChart.SeriesGroups.size(); ++i) {
        const std::vector<TChartSeries *> &group = FChart.SeriesGroups[i];
        if (row.ChannelIndex < 0 || row.ChannelIndex >= static_cast<int>(group.size()))
            continue;
        // A series is active when its row is checked and the page is all lines or the page of its
        // group.
        group[static_cast<std::size_t>(row.ChannelIndex)]->SetActive(row.Checked &&
                                                                     (tab == 0 || tab == static_cast<int>(i) + 1));
    }
    Repaint();
}

void TChartPages::Repaint()
{
    FChart.QueueRepaint();
    // RepaintDataBox is optional.
    if (RepaintDataBox)
        RepaintDataBox();
}
