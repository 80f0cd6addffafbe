/*
 * Builds the main window's commands from ActionTable, hangs them on the menus, toolbars and popup
 * menus, and gives them their texts and icons. CreateActions must run first: it makes one QAction
 * per table row and stores it in the member that row names, which the other two methods then read.
 * CreateMenusAndToolbars makes menus and toolbars with empty titles, so ApplyUiTexts has to follow
 * it. ApplyUiTexts loads every caption, hint and icon again from the same table and clears the
 * icon list before refilling it, so it can be run more than once. Adding a command takes a
 * TfrmMain member and a row in the table.
 */
#include "Main.h"

#include "TrayIcon.h"
#include "display/ChannelStatePanel.h"
#include "display/ChartPages.h"
#include "display/DataBox.h"
#include "display/KRVChart.h"
#include "display/StatusPanels.h"
#include "resources/Texts.h"
#include "settings/Constant.h"

#include <QActionGroup>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

namespace {

// One command of the main window as the command table gives it.
struct TActionEntry {
    // Pointer to the TfrmMain member that receives the action; both table loops reach the action
    // through it.
    QAction *TfrmMain::*Member;
    // Stored on the action as its ActionCategoryProperty, read as Latin-1 text.
    const char *Category;
    // Loaded only by ApplyUiTexts, so actions carry no text until it runs.
    TTextId Caption;
    TTextId Hint; // Count: none
    // Parsed with QKeySequence::fromString; the empty string gives no shortcut.
    const char *Shortcut;
    // Index handed to Icon in ApplyUiTexts; 1, for example, gives actFileOpen the same icon as the
    // reopen menu.
    int Image; // -1: none
    bool Checkable;
    // Only counts where Checkable is set; Qt ignores setChecked on a non-checkable action.
    bool Checked;
    // actFileClose, both receive commands and actAddNote start disabled; actAddNoteHere follows
    // actAddNote's state.
    bool Enabled;
    // Kept as the action's data; the table gives 1 to actFileEnabled and 0, 1, 2, 3 to the port,
    // data, total-frame and lost-frame panel commands.
    int Tag;
};

// One past the last real text id, so it can never name a text; rows holding it get no tool tip.
constexpr TTextId NoHint = TTextId::Count;

// CreateActions and ApplyUiTexts both walk every row, so a member is created and captioned only
// through a row here.
const TActionEntry ActionTable[] = {
    {&TfrmMain::actFileOpen, "File", TTextId::FileOpenCaption, TTextId::FileOpenHint, "Ctrl+O", 1, false, false, true,
     0},
    {&TfrmMain::actFileClose, "File", TTextId::FileCloseCaption, NoHint, "", -1, false, false, false, 0},
    {&TfrmMain::actFileEnabled, "File", TTextId::FileEnabledCaption, TTextId::FileEnabledHint, "", 20, true, false,
     false, 1},
    {&TfrmMain::actFileDisabled, "File", TTextId::FileDisabledCaption, TTextId::FileDisabledHint, "", 21, true, false,
     false, 0},
    {&TfrmMain::actFileSaveAs, "File", TTextId::FileSaveAsCaption, TTextId::FileSaveAsHint, "Ctrl+S", 2, false, false,
     true, 0},
    {&TfrmMain::actFileExport, "File", TTextId::FileExportCaption, NoHint, "Ctrl+E", -1, false, false, true, 0},
    {&TfrmMain::actFileRecordings, "File", TTextId::FileRecordingsCaption, TTextId::FileRecordingsHint, "Ctrl+R", 8,
     false, false, true, 0},
    {&TfrmMain::actFileCells, "File", TTextId::FileCellsCaption, TTextId::FileCellsHint, "Ctrl+H", -1, false, false,
     true, 0},
    {&TfrmMain::actFileOption, "File", TTextId::FileOptionCaption, NoHint, "F8", 28, false, false, true, 0},
    {&TfrmMain::actFileClearReopenList, "File", TTextId::FileClearReopenListCaption, NoHint, "", -1, false, false, true,
     0},
    {&TfrmMain::actFileExit, "File", TTextId::FileExitCaption, NoHint, "", -1, false, false, true, 0},
    {&TfrmMain::actShowMainWindow, "File", TTextId::ShowMainWindowCaption, NoHint, "", -1, false, false, true, 0},
    {&TfrmMain::actViewFileBar, "View", TTextId::ViewFileBarCaption, NoHint, "", -1, true, true, true, 0},
    {&TfrmMain::actViewChartBar, "View", TTextId::ViewChartBarCaption, NoHint, "", -1, true, true, true, 0},
    {&TfrmMain::actViewStatusBar, "View", TTextId::ViewStatusBarCaption, NoHint, "", -1, true, true, true, 0},
    {&TfrmMain::actViewChannelStatePanel, "View", TTextId::ViewChannelStatePanelCaption, NoHint, "", -1, true, true,
     true, 0},
    {&TfrmMain::actViewDataBox, "View", TTextId::ViewDataBoxCaption, NoHint, "", -1, true, true, true, 0},
    {&TfrmMain::actViewPortStatePanel, "View", TTextId::ViewPortStatePanelCaption, NoHint, "", -1, true, true, true, 0},
    {&TfrmMain::actViewDataStatePanel, "View", TTextId::ViewDataStatePanelCaption, NoHint, "", -1, true, true, true, 1},
    {&TfrmMain::actViewTotalFrameCountPanel, "View", TTextId::ViewTotalFrameCountPanelCaption, NoHint, "", -1, true,
     true, true, 2},
    {&TfrmMain::actViewLostFrameCountPanel, "View", TTextId::ViewLostFrameCountPanelCaption, NoHint, "", -1, true, true,
     true, 3},
    {&TfrmMain::actViewFitDesktop, "View", TTextId::ViewFitDesktopCaption, NoHint, "", -1, false, false, true, 0},
    {&TfrmMain::actShowAllLine, "Chart", TTextId::ShowAllLineCaption, TTextId::ShowAllLineHint, "Shift+F1", 19, true,
     false, true, 0},
    {&TfrmMain::actShowLegend, "Chart", TTextId::ShowLegendCaption, NoHint, "", -1, true, true, true, 0},
    {&TfrmMain::actAllowScrollChart, "Chart", TTextId::AllowScrollChartCaption, NoHint, "", -1, true, true, true, 0},
    {&TfrmMain::actAutoScroll, "Chart", TTextId::AutoScrollCaption, NoHint, "", -1, true, true, true, 0},
    {&TfrmMain::actClearData, "Chart", TTextId::ClearDataCaption, NoHint, "Ctrl+D", 22, false, false, true, 0},
    {&TfrmMain::actAddNote, "Chart", TTextId::AddNoteCaption, TTextId::AddNoteHint, "Ctrl+M", -1, false, false, false,
     0},
    {&TfrmMain::actHelpOnLineHelp, "Help", TTextId::HelpOnLineHelpCaption, NoHint, "F1", 3, false, false, true, 0},
    {&TfrmMain::actHelpHomePage, "Help", TTextId::HelpHomePageCaption, NoHint, "", 4, false, false, true, 0},
    {&TfrmMain::actHelpAbout, "Help", TTextId::HelpAboutCaption, NoHint, "", -1, false, false, true, 0},
};

} // namespace

void TfrmMain::CreateActions()
{
    for (const TActionEntry &entry : ActionTable) {
        // Parented to the window, which owns and deletes it.
        auto *action = new QAction(this);
        action->setProperty(ActionCategoryProperty, QString::fromLatin1(entry.Category));
        action->setCheckable(entry.Checkable);
        action->setChecked(entry.Checked);
        action->setEnabled(entry.Enabled);
        action->setData(entry.Tag);
        action->setShortcut(QKeySequence::fromString(QString::fromLatin1(entry.Shortcut)));
        // Added to the window so its shortcut works even where the command sits in no visible menu
        // or toolbar.
        addAction(action);
        // Fills the member through the row's pointer; the menus, toolbars and connections below
        // read the actions from these members.
        this->*entry.Member = action;
    }
    // The help file is declared for the help contexts; no command opens it.
    setProperty("HelpFile", QStringLiteral("Korvane.hlp"));
    actHelpOnLineHelp->setProperty("HelpContext", 20);
    actHelpHomePage->setProperty("HelpContext", 30);
    actHelpAbout->setProperty("HelpContext", 40);
    // A QActionGroup is exclusive by default, so checking one receive command unchecks the other.
    auto *receiveGroup = new QActionGroup(this);
    receiveGroup->addAction(actFileEnabled);
    receiveGroup->addAction(actFileDisabled);
    auto *pageGroup = new QActionGroup(this);
    pageGroup->addAction(actShowAllLine);

    // close() goes through the window's normal close handling rather than ending the program at
    // once.
    connect(actFileExit, &QAction::triggered, this, &QWidget::close);
    connect(actFileOpen, &QAction::triggered, this, [this] { actFileOpenExecute(); });
    connect(actFileClose, &QAction::triggered, this, [this] { actFileCloseExecute(); });
    // Both receive commands share one handler and pass the action that was triggered.
    connect(actFileEnabled, &QAction::triggered, this, [this] { actFileEnabledExecute(actFileEnabled); });
    connect(actFileDisabled, &QAction::triggered, this, [this] { actFileEnabledExecute(actFileDisabled); });
    connect(actFileRecordings, &QAction::triggered, this, [this] { actFileRecordingsExecute(); });
    connect(actFileCells, &QAction::triggered, this, [this] { actFileCellsExecute(); });
    connect(actFileClearReopenList, &QAction::triggered, this, [this] { actFileClearReopenListExecute(); });
    connect(actShowMainWindow, &QAction::triggered, this, [this] { actShowMainWindowExecute(); });
    connect(actViewFitDesktop, &QAction::triggered, this, [this] { FitToWorkArea(); });
    connect(actShowAllLine, &QAction::triggered, this, [this] { Pages->actShowUnLoadVoltageExecute(actShowAllLine); });
    connect(actShowLegend, &QAction::triggered, this, [this] { Pages->actShowLegendExecute(); });
    connect(actAllowScrollChart, &QAction::triggered, this, [this] { Pages->actAllowScrollChartExecute(); });
    connect(actClearData, &QAction::triggered, this, [this] { actClearDataExecute(); });
    // Called with no step; the chart popup's actAddNoteHere passes the step under the click
    // instead.
    connect(actAddNote, &QAction::triggered, this, [this] { AddNote(std::nullopt); });
    connect(actFileOption, &QAction::triggered, this, [this] { actFileOptionExecute(); });
    connect(actHelpOnLineHelp, &QAction::triggered, this, [this] { actHelpOnLineHelpExecute(); });
    connect(actHelpHomePage, &QAction::triggered, this, [this] { actHelpHomePageExecute(); });
    connect(actHelpAbout, &QAction::triggered, this, [this] { actHelpAboutExecute(); });
    // triggered carries the new checked state, which shows or hides the status bar directly.
    connect(actViewStatusBar, &QAction::triggered, this, [this](bool On) { statusBar()->setVisible(On); });
}

// Both open the maker's home page in the desktop's browser.
void TfrmMain::actHelpOnLineHelpExecute() { OpenAddress(this, LoadStr(TTextId::HomePageAddress)); }

void TfrmMain::actHelpHomePageExecute() { OpenAddress(this, LoadStr(TTextId::HomePageAddress)); }

void TfrmMain::CreateMenusAndToolbars()
{
    QMenuBar *bar = menuBar();
    // Menus start untitled; ApplyUiTexts gives them their titles.
    mnuFile = bar->addMenu(QString());
    mnuFile->addAction(actFileOpen);
    mnuReopen = mnuFile->addMenu(QString());
    // The separator comes first, so the clear command sits below anything placed ahead of it.
    mnuReopen->addSeparator();
    mnuReopen->addAction(actFileClearReopenList);
    mnuFile->addAction(actFileClose);
    mnuFile->addSeparator();
    mnuFile->addAction(actFileEnabled);
    mnuFile->addAction(actFileDisabled);
    mnuFile->addSeparator();
    mnuFile->addAction(actFileSaveAs);
    mnuFile->addAction(actFileExport);
    mnuFile->addAction(actFileRecordings);
    mnuFile->addAction(actFileCells);
    mnuFile->addSeparator();
    mnuFile->addAction(actFileExit);

    mnuView = bar->addMenu(QString());
    mnuToolbars = mnuView->addMenu(QString());
    mnuToolbars->addAction(actViewFileBar);
    mnuToolbars->addAction(actViewChartBar);
    mnuView->addSeparator();
    mnuView->addAction(actViewStatusBar);
    mnuView->addAction(actViewChannelStatePanel);
    mnuView->addAction(actViewDataBox);
    mnuView->addSeparator();
    mnuView->addAction(actViewFitDesktop);

    mnuChart = bar->addMenu(QString());
    mnuChart->addAction(actFileOption);
    mnuChart->addSeparator();
    mnuChart->addAction(actShowLegend);
    mnuChart->addAction(actAllowScrollChart);
    mnuChart->addAction(actAutoScroll);
    mnuChart->addSeparator();
    mnuChart->addAction(actClearData);
    mnuChart->addAction(actAddNote);
    mnuChart->addSeparator();
    mnuChart->addAction(actShowAllLine);

    mnuHelp = bar->addMenu(QString());
    mnuHelp->addAction(actHelpOnLineHelp);
    mnuHelp->addAction(actHelpHomePage);
    mnuHelp->addSeparator();
    mnuHelp->addAction(actHelpAbout);

    tbxtlbrFile = addToolBar(QString());
    // Object names let QMainWindow's saveState and restoreState tell the toolbars apart.
    tbxtlbrFile->setObjectName(QStringLiteral("tbxtlbrFile"));
    tbxtlbrFile->addAction(actFileOpen);
    tbxtlbrFile->addAction(actFileSaveAs);
    tbxtlbrFile->addAction(actFileRecordings);
    tbxtlbrFile->addAction(actFileCells);
    tbxtlbrFile->addSeparator();
    tbxtlbrFile->addAction(actFileEnabled);
    tbxtlbrFile->addAction(actFileDisabled);
    tbxtlbrView = addToolBar(QString());
    tbxtlbrView->setObjectName(QStringLiteral("tbxtlbrView"));
    tbxtlbrView->addAction(actShowAllLine);
    // The open button's drop-down shows the recent ports.
    if (auto *open = qobject_cast<QToolButton *>(tbxtlbrFile->widgetForAction(actFileOpen))) {
        // MenuButtonPopup: a click on the button runs actFileOpen, its arrow shows the same reopen
        // menu as the File menu.
        open->setMenu(mnuReopen);
        open->setPopupMode(QToolButton::MenuButtonPopup);
    }
    for (QToolBar *toolbar : {tbxtlbrFile, tbxtlbrView})
        toolbar->setIconSize(QSize(16, 16));
    // triggered passes the command's checked state straight to setVisible.
    connect(actViewFileBar, &QAction::triggered, tbxtlbrFile, &QWidget::setVisible);
    connect(actViewChartBar, &QAction::triggered, tbxtlbrView, &QWidget::setVisible);
    // A toolbar closed by its own means unchecks its command.
    connect(tbxtlbrFile, &QToolBar::visibilityChanged, this, [this](bool On) {
        // Hiding or minimizing the whole window hides its toolbars too; this check keeps that from
        // unchecking the commands.
        if (!isMinimized() && isVisible())
            actViewFileBar->setChecked(On);
    });
    connect(tbxtlbrView, &QToolBar::visibilityChanged, this, [this](bool On) {
        if (!isMinimized() && isVisible())
            actViewChartBar->setChecked(On);
    });

    // The chart popup shares the Chart menu's option, legend and scroll commands, without Clear
    // data or the all-lines command, and has actAddNoteHere in place of actAddNote.
    TBXpmChart = new QMenu(this);
    TBXpmChart->addAction(actFileOption);
    TBXpmChart->addSeparator();
    TBXpmChart->addAction(actShowLegend);
    TBXpmChart->addAction(actAllowScrollChart);
    TBXpmChart->addAction(actAutoScroll);
    // The popup's own item: it notes the step under the point the menu came up at.
    actAddNoteHere = new QAction(this);
    // Starts disabled like actAddNote's row, then follows it through the changed signal below.
    actAddNoteHere->setEnabled(false);
    TBXpmChart->addSeparator();
    TBXpmChart->addAction(actAddNoteHere);
    // changed fires on any change to actAddNote, its enabled state included, so the two stay in
    // step.
    connect(actAddNote, &QAction::changed, actAddNoteHere,
            [this] { actAddNoteHere->setEnabled(actAddNote->isEnabled()); });
    // Only the x of the point saved at popup time counts: the step nearest that pixel is noted.
    connect(actAddNoteHere, &QAction::triggered, this, [this] { AddNote(Pages->StepNearPixel(FPopupPoint.x())); });

    Chart->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Chart, &QWidget::customContextMenuRequested, this, [this](const QPoint &At) {
        // Saved in chart coordinates for actAddNoteHere; mapToGlobal gives the screen position the
        // popup needs.
        FPopupPoint = At;
        TBXpmChart->popup(Chart->mapToGlobal(At));
    });

    // The tray menu reuses the same receive and exit actions, so its checks match the File menu
    // and toolbar.
    TBXpmTrayIcon->addAction(actShowMainWindow);
    TBXpmTrayIcon->setDefaultAction(actShowMainWindow);
    TBXpmTrayIcon->addSeparator();
    TBXpmTrayIcon->addAction(actFileEnabled);
    TBXpmTrayIcon->addAction(actFileDisabled);
    TBXpmTrayIcon->addSeparator();
    TBXpmTrayIcon->addAction(actFileExit);
}

void TfrmMain::ApplyUiTexts()
{
    setWindowTitle(LoadStr(TTextId::AppTitle));
    menuBar()->setWindowTitle(LoadStr(TTextId::MenuBarCaption));
    tbxtlbrFile->setWindowTitle(LoadStr(TTextId::FileToolbarCaption));
    tbxtlbrView->setWindowTitle(LoadStr(TTextId::ChartToolbarCaption));
    mnuFile->setTitle(LoadStr(TTextId::MenuFile));
    mnuReopen->setTitle(LoadStr(TTextId::MenuReopen));
    mnuView->setTitle(LoadStr(TTextId::MenuView));
    mnuToolbars->setTitle(LoadStr(TTextId::MenuToolbars));
    mnuChart->setTitle(LoadStr(TTextId::MenuChart));
    mnuHelp->setTitle(LoadStr(TTextId::MenuHelp));
    // actAddNoteHere is not in the table, so it takes actAddNote's caption here.
    actAddNoteHere->setText(LoadStr(TTextId::AddNoteCaption));
    for (const TActionEntry &entry : ActionTable) {
        QAction *action = this->*entry.Member;
        action->setText(LoadStr(entry.Caption));
        // Hints are tool tips, in the menus too: a status tip would cover the status panels.
        if (entry.Hint != NoHint)
            action->setToolTip(LoadStr(entry.Hint));
    }
    // QMenu hides tool tips unless told to show them; findChildren reaches every menu under the
    // window, the chart popup and the menu bar's menus among them.
    for (QMenu *menu : findChildren<QMenu *>())
        menu->setToolTipsVisible(true);
    tbxtlwndwChannelState->setWindowTitle(LoadStr(TTextId::ChannelStateWindowCaption));
    tbxtlwndwDataBox->setWindowTitle(LoadStr(TTextId::DataBoxWindowCaption));

    // Icons 0, 1, 2, ... as far as the program carries them.
    IconList.clear();
    // Loading stops at the first index with no icon: if 0 to 29 load and 30 does not, the list
    // holds 30 icons and nothing past the gap is reached.
    for (int n = 0;; ++n) {
        const QIcon icon = LoadAppIcon(n);
        if (icon.isNull())
            break;
        IconList << icon;
    }
    // The window's own icon comes after the first frame (FirstFrameShown).
    Tray->SetIcon(Icon(0));
    // Rows with a negative Image keep no icon.
    for (const TActionEntry &entry : ActionTable)
        if (entry.Image >= 0)
            (this->*entry.Member)->setIcon(Icon(entry.Image));
    mnuReopen->setIcon(Icon(1));
    // The panels receive the freshly loaded list before they apply their texts.
    StatusBarPanels->Icons = IconList;
    StatusBarPanels->ApplyTexts();
    vstChannelInfo->ApplyTexts(Icon(10));
    ChannelStatePanel->ApplyTexts();
}
