#pragma once
// The main window: owner of the charger link, the measurement session and the views that
// follow it, from program start to program end. It binds the link's events and hands them to
// the session.
#include "SaveHooks.h"
#include "charger/KRVCharger.h"
#include "display/Reception.h"
#include "recordings/RecordingStore.h"
#include "settings/ChartSettings.h"

#include <QIcon>
#include <QList>
#include <QMainWindow>
#include <QPointer>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QDockWidget;
class QLabel;
class QProgressDialog;
class QMenu;
class QScrollBar;
class QSplitter;
class QTabBar;
class QToolBar;
class TChannelStatePanel;
class TChartDecorations;
class TChartPages;
class TDataBoxView;
class TStatusPanels;
class TComPort;
class TKRVChart;
class TNoticeBar;
class TSampleFeeder;
class TKeepAwake;
class TChargeNotices;
class TLivePageFeed;
class TAccessibleFeed;
class TDesktopNotifier;
class TTrayIcon;
class TWindowAlerts;
class TReconnector;
class TStoreWorker;
class TRecorder;
class TRecordingFeed;
struct TStoredRecording;
struct TSaveFailure;
struct TWriteFailure;

class TfrmMain;
// The options dialog on the main window's chart; the result is the dialog's.
int ShowOptionsDialog(TfrmMain *Owner);

class TfrmMain : public QMainWindow
{
public:
    // Without a port the charger uses the real serial port.
    explicit TfrmMain(std::unique_ptr<TComPort> Port = nullptr, QWidget *Parent = nullptr);
    ~TfrmMain() override;

    std::unique_ptr<TKRVCharger> Charger;
    TKRVChart *Chart = nullptr;
    // Notices above the chart that stay until dismissed.
    TNoticeBar *Notices = nullptr;
    QTabBar *tsTabPage = nullptr;
    QScrollBar *scrlbrChart = nullptr;
    QToolBar *tbxtlbrFile = nullptr;
    QToolBar *tbxtlbrView = nullptr;
    QMenu *mnuFile = nullptr;
    QMenu *mnuReopen = nullptr;
    QMenu *mnuView = nullptr;
    QMenu *mnuToolbars = nullptr;
    QMenu *mnuChart = nullptr;
    QMenu *mnuHelp = nullptr;
    QMenu *TBXpmChart = nullptr;
    QMenu *TBXpmTrayIcon = nullptr;
    // The notification area's icon, made when first shown.
    TTrayIcon *Tray = nullptr;
    std::unique_ptr<TStatusPanels> StatusBarPanels;
    QDockWidget *tbxtlwndwChannelState = nullptr;
    QDockWidget *tbxtlwndwDataBox = nullptr;
    TChannelStatePanel *ChannelStatePanel = nullptr;
    TDataBoxView *vstChannelInfo = nullptr;
    QMenu *TBXpmToolbar = nullptr;
    QMenu *TBXpmBottomBar = nullptr;
    QMenu *TBXpmStatusBar = nullptr;
    // The program's icons by number, loaded once.
    QList<QIcon> IconList;
    QIcon Icon(int Index) const { return Index >= 0 && Index < IconList.size() ? IconList[Index] : QIcon(); }

    QAction *actFileOpen = nullptr;
    QAction *actFileClose = nullptr;
    QAction *actFileEnabled = nullptr;
    QAction *actFileDisabled = nullptr;
    QAction *actFileSaveAs = nullptr;
    QAction *actFileExport = nullptr;
    QAction *actFileRecordings = nullptr;
    QAction *actFileCells = nullptr;
    QAction *actFileOption = nullptr;
    QAction *actFileClearReopenList = nullptr;
    QAction *actFileExit = nullptr;
    QAction *actShowMainWindow = nullptr;
    QAction *actViewFileBar = nullptr;
    QAction *actViewChartBar = nullptr;
    QAction *actViewStatusBar = nullptr;
    QAction *actViewChannelStatePanel = nullptr;
    QAction *actViewDataBox = nullptr;
    QAction *actViewPortStatePanel = nullptr;
    QAction *actViewDataStatePanel = nullptr;
    QAction *actViewTotalFrameCountPanel = nullptr;
    QAction *actViewLostFrameCountPanel = nullptr;
    QAction *actViewFitDesktop = nullptr;
    QAction *actShowAllLine = nullptr;
    QAction *actShowLegend = nullptr;
    QAction *actAllowScrollChart = nullptr;
    QAction *actAutoScroll = nullptr;
    QAction *actClearData = nullptr;
    QAction *actAddNote = nullptr;
    // The chart popup's 添加备注: at the point the menu came up at.
    QAction *actAddNoteHere = nullptr;
    QAction *actHelpOnLineHelp = nullptr;
    QAction *actHelpHomePage = nullptr;
    QAction *actHelpAbout = nullptr;

    // The measurement session: rows, export lines, step clock, axis kinds and the recording's
    // begin and end.
    TReception *Reception = nullptr;
    // The session's export lines, by the window's name for them.
    TExportLines *FExportLines = nullptr;
    std::unique_ptr<QImage> FLogo;
    TChartPages *Pages = nullptr;
    // The painted header, legend and extra axes; holds the legend shape.
    std::unique_ptr<TChartDecorations> Decorations;
    std::unique_ptr<TSampleFeeder> Feeder;
    // The sleep lock while a channel charges.
    std::unique_ptr<TKeepAwake> KeepAwake;
    // The notice when a channel's charge is done; the notifier belongs to the window.
    TDesktopNotifier *Notifier = nullptr;
    std::unique_ptr<TChargeNotices> ChargeNotices;
    // Alerts to the user's address (MainAlerts.h); charge notices go through them.
    std::unique_ptr<TWindowAlerts> Alerts;
    // The read-only live page on the local network (MainLivePage.cpp).
    std::unique_ptr<TLivePageFeed> LivePage;
    // Names and descriptions for a screen reader (AccessibleFeed.h).
    std::unique_ptr<TAccessibleFeed> Accessible;

    // Runs Step once the window's first frame is on the screen, or at once when it is: what that
    // frame does not show (the window's icon for the task bar, the recordings store) waits for it.
    void AfterFirstFrame(std::function<void()> Step);
    // Samples per page from a page width in minutes, once the charger type is known.
    void SetPageWidth(std::uint16_t Minutes);
    void FitToWorkArea();
    void FitToWorkArea(const QRect &WorkArea);
    bool TrayActive() const { return FTrayActive; }
    // Notices, keeping the computer awake and reconnecting, as the options dialog set them.
    const TUnattendedOptions &Unattended() const { return FUnattended; }
    void SetUnattended(const TUnattendedOptions &Options);
    void SetTrayActive(bool Active);

    void ChargerOpen(TKRVCharger *Sender);
    void ChargerClose(TKRVCharger *Sender);

    // A port dialog result: [1, count, ports...] when confirmed.
    void OpenFromPortSelection(const std::vector<std::uint16_t> &Selection);
    // Opens Port anew as a recent port item does once the replacement is confirmed; --com too.
    void ReopenPort(std::uint16_t Port);
    void actFileCloseExecute();
    // The recent ports: the port items of the reopen list, top first.
    QList<QAction *> RecentPortItems() const;
    void PromoteRecentPort(std::uint16_t Port);
    void ChargerReceiveData(TKRVChannel *Sender, std::int32_t Flag);

    void BuildDataBox();
    // The colour box of a data box cell: the line of the row's channel in the column's kind,
    // while the legend is on, the row checked and the kind on the page.
    std::optional<QColor> ColorBoxOf(int RowIndex, int Tag) const;
    void ChargerChannelStateChange(TKRVChannel *Sender);
    QMenu *createPopupMenu() override;

    void actFileExportExecute();

    // Ends the program through its normal shutdown without the quit question, as a request to
    // end from the system (a signal) or the desktop session does: the port closes, the loop
    // ends and the destroy steps store the recent ports.
    void EndProgram();
    // The desktop session is ending: what would be lost is stored now, and the windows close
    // without the quit question.
    void CommitSessionData();

    void UpdatePortStatePanel(TLinkState State, bool Open);

    bool Reconnecting() const;
    void UpdateTotalFrameCount();
    void UpdateLostFrameCount();

    // Recordings kept on disk (MainRecording.cpp): every recording goes to the store while it
    // is received; one that did not end is offered at the next start; past ones are listed.
    // The window's thread never waits for the store: its questions go to the worker.
    std::unique_ptr<TStoreWorker> StoreWorker;
    std::unique_ptr<TRecorder> Recorder;
    static QString RecordingsPath();
    // Once the window is up: what the store's opening found, then each unfinished recording
    // offered in turn until one is restored. Quietly (a port opened from the command line is
    // receiving): all of it goes to notices, and nothing is offered or marked ended.
    void StartRecordings(bool Quietly = false);
    // Shows a stored recording in the chart, the rows and the export lines, with the port closed.
    void ShowStoredRecording(const TStoredRecording &Recording);

protected:
    bool event(QEvent *Event) override;
    void showEvent(QShowEvent *Event) override;
    void closeEvent(QCloseEvent *Event) override;
    void changeEvent(QEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    // Commands, the connection, saving and reconnecting, as the window's own parts call them.
    QSplitter *ChartBottomBar = nullptr;
    void FormShow();
    void actFileOptionExecute();
    void actHelpOnLineHelpExecute();
    void actHelpHomePageExecute();
    void actHelpAboutExecute();
    // Samples per chart page from the stored page width.
    void LoadPageWidth();
    void JvAppEventsMinimize();
    void actShowMainWindowExecute();
    void ChargerTimeOut(TKRVCharger *Sender);
    // The connection: opening through the port dialog or the recent list, closing,
    // receiving on and off.
    int ConfirmReplaceConnection();
    void actFileOpenExecute();
    void OpenFromPortDialog();
    void ReopenRecentPort(QAction *Sender);
    void actFileEnabledExecute(QAction *Sender);
    void AddRecentPortItem(std::uint16_t Port);
    void LoadRecentPorts();
    void SaveRecentPorts();
    void actFileClearReopenListExecute();
    void ChargerFailure(TKRVCharger *Sender);
    void actClearDataExecute();
    // Notes (MainNotes.cpp): asked for, put into the session at Step (the read-out's step or
    // the newest without one), and stored with a stored recording shown.
    void BindNotes();
    void AddNote(std::optional<std::int64_t> Step);
    void UpdateNoteCommand();
    void StoreNote(const TNote &Note);
    QPoint FPopupPoint;
    void actViewPortStatePanelExecute(QAction *Sender);
    // Picture saving and export: the shared save dialog and the two commands.
    void BindSaveCommands();
    void actFileSaveAsExecute();
    // Shows the save dialog with the command's title, filter ("description|pattern|...") and
    // default extension; on confirmation keeps the chosen name and file type (from 1).
    bool ExecuteSaveDialog(const QString &Title, const QString &Filter, const QString &DefaultExt);
    // True when FileName is not an existing file or the user allows overwriting it.
    bool ConfirmOverwrite(const QString &FileName);
    // The last confirmed file name and file type.
    QString FSaveFileName;
    int FSaveFilterIndex = 1;
    // The folder of the last save that succeeded: the dialogs open there.
    QString FSavedFolder;
    // After a save: the folder is kept, or the failure is said with its reason.
    void SaveFinished(const QString &Target, bool Saved, const TSaveFailure &Failure);
    // Reconnecting after an unplug (MainReconnect.cpp).
    TReconnector &Reconnection();
    void ReconnectionOpened(TKRVCharger *Sender);
    void ReconnectionClosed();
    void StopReconnecting();
    // A break in every line at X: the time the adapter was away.
    void AddChartGap(double X);
    void ExportStoredRecording(const TStoredRecording &Recording, bool Full);
    void actFileRecordingsExecute();
    void actFileCellsExecute();
    // The save dialog, overwrite question and failure message, for the dialogs that save.
    TSaveHooks SaveHooks();

    void CreateDesign();
    void CreateToolWindows();
    void CreateActions();
    void CreateMenusAndToolbars();
    void CreateViewMenus();
    void ApplyUiTexts();
    void BindCharger();
    void BindReception();
    void FormCreate();
    bool FormCloseQuery();
    void CloseChargerForGood();
    void FormDestroy();

    // The frame around the client area, as the window manager draws it; none offscreen.
    QMargins FrameMargins() const;
    void FitOnWayland(const QSize &Inner);
    void RefitIfFrameChanged();

    bool FTrayActive = false;
    TUnattendedOptions FUnattended;
    bool FSessionEnding = false;
    void ShowReconnecting();
    void Reconnect();
    TReconnector *FReconnector = nullptr;
    // The store and the recorder, once; see AfterFirstFrame.
    void OpenRecordings();
    bool FRecordingsOpened = false;
    TStoreOpening FStoreOpening;
    void TellStoreOpening(bool Quietly);
    void OfferUnfinished();
    void AnswerOffer(std::int64_t Id, bool Restore);
    void TellUnfinished();
    void RecordingWriteFailed(const TWriteFailure &Failure);
    void ConvertProgress(int Done, int Total);
    // The store opened and its worker asked to wait for the writer's commit; false (said) when
    // nothing is kept.
    bool StoreAskedAfterCommit();
    QPointer<QProgressDialog> FConvertProgress;
    std::unique_ptr<TRecordingFeed> RecordingFeed;
    bool FShownOnce = false;
    void FirstFrameShown();
    // The first frame: expected once the window is exposed, then shown.
    bool FFirstFrameDue = false;
    bool FFirstFrameShown = false;
    std::vector<std::function<void()>> FAfterFirstFrame;
    // The work area and frame of the last fit.
    QRect FFittedArea;
    QMargins FFittedFrame;
};
