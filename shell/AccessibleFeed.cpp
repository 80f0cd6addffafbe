/*
 * A feed names the main window's fixed widgets once and installs a factory that presents
 * QCustomPlot charts as charts to assistive technologies. While accessibility is active, the timer
 * refreshes the texts of the chart, the status panels and the channel boxes. The activation
 * observer runs an immediate update and starts the timer when accessibility turns on, and stops
 * the timer when it turns off. Update itself also returns at once while accessibility is inactive.
 */
#include "AccessibleFeed.h"

#include "AccessibleTexts.h"
#include "Main.h"
#include "display/AccessibleNames.h"
#include "display/ChannelStatePanel.h"
#include "display/ChartPages.h"
#include "display/DataBox.h"
#include "display/KRVChart.h"
#include "display/StatusPanels.h"
#include "resources/Texts.h"

#include <QAccessibleWidget>
#include <QFrame>
#include <QMenuBar>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabBar>

#include <cmath>

namespace {

// A chart (the main one, the cells view's, the compare window's) is a chart to assistive
// technologies, not a filler.
class TChartAccessible : public QAccessibleWidget
{
public:
    explicit TChartAccessible(QWidget *Chart) : QAccessibleWidget(Chart, QAccessible::Chart) {}
};

// Factory for QAccessible: it returns an interface only for QCustomPlot objects. For every other
// object it returns nullptr, so Qt's other factories handle it.
QAccessibleInterface *ChartInterface(const QString &, QObject *Object)
{
    auto *chart = qobject_cast<QCustomPlot *>(Object);
    return chart ? new TChartAccessible(chart) : nullptr;
}

} // namespace

TAccessibleFeed::TAccessibleFeed(TfrmMain &Form) : FForm(Form)
{
    // The function-local static installs the factory once per process, however many feeds are
    // made.
    static const bool installed = [] {
        QAccessible::installFactory(ChartInterface);
        return true;
    }();
    Q_UNUSED(installed);
    Form.Chart->setAccessibleName(LoadStr(TTextId::AccessibleChartName));
    Form.scrlbrChart->setAccessibleName(LoadStr(TTextId::AccessibleChartScrollName));
    Form.statusBar()->setAccessibleName(LoadStr(TTextId::AccessibleStatusBarName));
    Form.menuBar()->setAccessibleName(LoadStr(TTextId::MenuBarCaption));
    Form.vstChannelInfo->setAccessibleName(LoadStr(TTextId::DataBoxWindowCaption));

    FTimer.setInterval(IntervalMs);
    connect(&FTimer, &QTimer::timeout, this, [this] { Update(); });
    QAccessible::installActivationObserver(this);
    // If a screen reader is already listening, no activation change will arrive, so the feed
    // starts at once.
    if (QAccessible::isActive())
        accessibilityActiveChanged(true);
}

TAccessibleFeed::~TAccessibleFeed() { QAccessible::removeActivationObserver(this); }

void TAccessibleFeed::accessibilityActiveChanged(bool Active)
{
    if (!Active) {
        FTimer.stop();
        return;
    }
    Update();
    FTimer.start();
}

void TAccessibleFeed::Update()
{
    if (!QAccessible::isActive())
        return;
    TfrmMain &form = FForm;
    const TChannelRows &rows = form.Reception->Rows;

    // The steps in view that have begun.
    const QCPRange view = form.Chart->TimeAxis()->range();
    const TStepClock &clock = form.Reception->StepClock;
    // The view range is fractional, so lower is rounded up and upper rounded down to take only
    // whole steps, and step indexes start at 1. For a view of 2.5 to 9.2 with Count() of 6, first
    // is 3 and last is min(5, 9) = 5.
    const auto first = std::max<std::int64_t>(1, std::int64_t(std::ceil(view.lower)));
    const auto last = std::min<std::int64_t>(std::int64_t(clock.Count()) - 1, std::int64_t(std::floor(view.upper)));
    // A view that is empty or beyond the recorded steps gives first > last, and the invalid times
    // make the description say there is no data.
    const bool shown = first <= last;
    SetAccessibleDescriptionIfChanged(
        form.Chart, ChartDescription(form.tsTabPage->tabText(form.tsTabPage->currentIndex()),
                                     shown ? clock.TimeOf(first) : QDateTime(),
                                     shown ? clock.TimeOf(last) : QDateTime(), rows, form.Pages->ShownKinds()));

    TStatusPanels &panels = *form.StatusBarPanels;
    // The port state's tool tip is its description already; set, its changes are told.
    SetAccessibleDescriptionIfChanged(panels.Panels[0], panels.Panels[0]->toolTip());
    // Panels 2 and 3 take their spoken names from the received and lost frame counts.
    panels.Panels[2]->SetCaptionName(CounterName(TTextId::TotalFrameCountPanelHint, form.Charger->PacketCount()));
    panels.Panels[3]->SetCaptionName(CounterName(TTextId::LostFrameCountPanelHint, form.Charger->LostCount()));

    const TKRVChannels &channels = form.Charger->Channels();
    // Only boxes that have a matching channel are described. Where the reception table has no row
    // for a channel, a row holding just its index is used, so the label still names it.
    for (int i = 0; i < static_cast<int>(form.ChannelStatePanel->Bevels.size()) && i < channels.Count(); ++i) {
        QFrame *box = form.ChannelStatePanel->Bevels[static_cast<std::size_t>(i)];
        TChannelRow row;
        row.ChannelIndex = i;
        if (const TChannelRow *found = FindChannelRow(form.Reception->Rows, i))
            row = *found;
        SetAccessibleNameIfChanged(box, ChannelLabel(row));
        SetAccessibleDescriptionIfChanged(box, ChannelBoxDescription(channels.Items(i).State, row.Capacity));
    }
}
