/*
 * Builds the two bottom dock windows, one for channel states and one for the data box, and the
 * context menus that show or hide them and the status panels. It also gives the data box its
 * legend colours from the chart's series. CreateToolWindows must run before CreateViewMenus, which
 * wires up the docks it made. The data box shows Reception->Rows, which BuildDataBox fills for the
 * charger's channel count. A view command shows or hides its dock, and closing a dock with its own
 * button unchecks the command again, so the two stay in step.
 */
#include "Main.h"

#include "KeepAwake.h"
#include "RecordingFeed.h"
#include "display/ChannelStatePanel.h"
#include "display/ChartDecorations.h"
#include "display/ChartPages.h"
#include "display/DataBox.h"
#include "display/KRVChart.h"
#include "display/StatusPanels.h"

#include <QAction>
#include <QDockWidget>
#include <QMenu>
#include <QStatusBar>

namespace {

// A tool window closed by its own close button unchecks its command.
void UncheckOnClose(TfrmMain *Form, QDockWidget *Dock, QAction *Action)
{
    // Visibility also changes when the main window is minimised or hidden to the tray, and a
    // covered dock is not hidden. The checks keep the command checked in those cases.
    QObject::connect(Dock, &QDockWidget::visibilityChanged, Form, [Form, Dock, Action](bool) {
        if (Form->isVisible() && !Form->isMinimized() && Dock->isHidden())
            Action->setChecked(false);
    });
}

} // namespace

void TfrmMain::CreateToolWindows()
{
    tbxtlwndwChannelState = new QDockWidget(this);
    tbxtlwndwChannelState->setObjectName(QStringLiteral("tbxtlwndwChannelState"));
    ChannelStatePanel = new TChannelStatePanel(*Charger, tbxtlwndwChannelState);
    tbxtlwndwChannelState->setWidget(ChannelStatePanel);
    tbxtlwndwChannelState->setAllowedAreas(Qt::BottomDockWidgetArea | Qt::TopDockWidgetArea);
    addDockWidget(Qt::BottomDockWidgetArea, tbxtlwndwChannelState);

    tbxtlwndwDataBox = new QDockWidget(this);
    tbxtlwndwDataBox->setObjectName(QStringLiteral("tbxtlwndwDataBox"));
    vstChannelInfo = new TDataBoxView(Reception->Rows, tbxtlwndwDataBox);
    vstChannelInfo->setMinimumWidth(600);
    vstChannelInfo->setMaximumWidth(700);
    // The data box has a fixed height and may be 600 to 700 pixels wide.
    vstChannelInfo->setFixedHeight(132);
    vstChannelInfo->resize(658, 132);
    tbxtlwndwDataBox->setWidget(vstChannelInfo);
    tbxtlwndwDataBox->setAllowedAreas(Qt::BottomDockWidgetArea | Qt::TopDockWidgetArea);
    addDockWidget(Qt::BottomDockWidgetArea, tbxtlwndwDataBox);
    // Puts the data box to the right of the channel state panel in the same bottom area.
    splitDockWidget(tbxtlwndwChannelState, tbxtlwndwDataBox, Qt::Horizontal);

    // Checking a row in the data box goes to the chart pages.
    vstChannelInfo->Model()->OnChecked = [this](int RowIndex) { Pages->vstChannelInfoChecked(RowIndex); };
    vstChannelInfo->Delegate()->ColorBoxOf = [this](int RowIndex, int Tag) { return ColorBoxOf(RowIndex, Tag); };
    // Editing a description records it in a running recording, if any, and repaints both the box
    // and the chart, which shows descriptions too.
    vstChannelInfo->OnDescriptionChanged = [this] {
        if (RecordingFeed)
            RecordingFeed->RecordDescriptions();
        vstChannelInfo->viewport()->update();
        Chart->QueueRepaint();
    };
}

void TfrmMain::BuildDataBox()
{
    // The rows must be rebuilt for the current channel count before the view builds from them.
    BuildChannelRows(Reception->Rows, Charger->Channels().Count());
    vstChannelInfo->BuildDataBox();
}

std::optional<QColor> TfrmMain::ColorBoxOf(int RowIndex, int Tag) const
{
    // No colour box when the legend is off, the row index is out of range or the row is unchecked.
    if (!actShowLegend->isChecked() || RowIndex < 0 || RowIndex >= static_cast<int>(Reception->Rows.size()))
        return std::nullopt;
    const TChannelRow &row = Reception->Rows[static_cast<std::size_t>(RowIndex)];
    if (!row.Checked)
        return std::nullopt;
    const int page = tsTabPage->currentIndex();
    int axis = -1;
    // The first page shows every axis, so the axis is found by the row's token. Page n shows only
    // axis n−1, and only if that axis carries the same token. For example, page 2 with
    // AxisValueTokens[1] equal to Tag gives axis 1.
    if (page <= 0) {
        axis = Decorations->AxisIndexOfToken(static_cast<TValueToken>(Tag));
    } else if (page - 1 < static_cast<int>(Reception->AxisValueTokens.size()) &&
               static_cast<int>(Reception->AxisValueTokens[static_cast<std::size_t>(page - 1)]) == Tag) {
        axis = page - 1;
    }
    if (axis < 0 || axis >= static_cast<int>(Chart->SeriesGroups.size()))
        return std::nullopt;
    const std::vector<TChartSeries *> &group = Chart->SeriesGroups[static_cast<std::size_t>(axis)];
    // Each axis group holds one series per channel, indexed by the row's channel.
    if (row.ChannelIndex < 0 || row.ChannelIndex >= static_cast<int>(group.size()))
        return std::nullopt;
    return group[static_cast<std::size_t>(row.ChannelIndex)]->Color();
}

void TfrmMain::ChargerChannelStateChange(TKRVChannel *Sender)
{
    ChannelStatePanel->ChargerChannelStateChange(Sender);
    // The keep-awake state is checked again whenever a channel's state changes.
    if (KeepAwake)
        KeepAwake->Refresh();
}

void TfrmMain::actViewPortStatePanelExecute(QAction *Sender)
{
    // The command's data is the index of the status panel it shows or hides.
    StatusBarPanels->SetPanelVisible(Sender->data().toInt(), Sender->isChecked());
}

QMenu *TfrmMain::createPopupMenu()
{
    // The top dock's menu; the caller owns it.
    auto *menu = new QMenu(this);
    menu->addAction(actViewFileBar);
    menu->addAction(actViewChartBar);
    return menu;
}

void TfrmMain::CreateViewMenus()
{
    // The window is the parent of each menu made here, so they live as long as it does.
    TBXpmToolbar = createPopupMenu();
    TBXpmBottomBar = new QMenu(this);
    TBXpmBottomBar->addAction(actViewChannelStatePanel);
    TBXpmBottomBar->addAction(actViewDataBox);
    TBXpmStatusBar = new QMenu(this);
    for (QAction *panel :
         {actViewPortStatePanel, actViewDataStatePanel, actViewTotalFrameCountPanel, actViewLostFrameCountPanel}) {
        TBXpmStatusBar->addAction(panel);
        // Each status panel command passes itself, so one handler serves all four.
        connect(panel, &QAction::triggered, this, [this, panel] { actViewPortStatePanelExecute(panel); });
    }
    statusBar()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(statusBar(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint &At) { TBXpmStatusBar->popup(statusBar()->mapToGlobal(At)); });
    for (QDockWidget *dock : {tbxtlwndwChannelState, tbxtlwndwDataBox}) {
        dock->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(dock, &QWidget::customContextMenuRequested, this,
                [this, dock](const QPoint &At) { TBXpmBottomBar->popup(dock->mapToGlobal(At)); });
    }
    // The checked state from the trigger becomes the dock's visibility.
    connect(actViewChannelStatePanel, &QAction::triggered, tbxtlwndwChannelState, &QWidget::setVisible);
    connect(actViewDataBox, &QAction::triggered, tbxtlwndwDataBox, &QWidget::setVisible);
    UncheckOnClose(this, tbxtlwndwChannelState, actViewChannelStatePanel);
    UncheckOnClose(this, tbxtlwndwDataBox, actViewDataBox);
}
