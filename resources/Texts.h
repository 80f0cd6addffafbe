#pragma once

#include <QString>

// The program's string table: every caption, hint and message the user sees, in Simplified
// Chinese. Texts with %d, %s, %f or %.3f are format strings that the caller fills; "&" marks
// the accelerator letter. Ids are named after the place of use.
enum class TTextId : int {
    // The application and the maker
    AppTitle,
    AppTitleWithPort,
    AppVersionFormat,
    PortName,
    HomePageAddress,
    MailAddress,
    MailToFormat,

    // Questions, warnings and errors of the main window
    QuitQuestion,
    ClearDataQuestion,
    CurveAccessError,
    AxisAccessError,
    SaveOptionsFailed,
    ReplaceConnectionQuestion,
    ReplaceConnectionNote,
    ClosePortQuestion,
    PortOpenFailed,
    FileOverwriteQuestion,
    FileSaveFailed,
    AddressOpenFailed,
    PortNoDeviceReason,
    PortNotFoundReason,
    PortAccessDeniedReason,
    PortBusyReason,
    PortOtherReason,
    MessageBoxOkCaption,
    MessageBoxCancelCaption,

    // Picture and export file dialogs
    SaveImageDialogTitle,
    SaveImageDialogFilter,
    ExportDialogTitle,
    ExportDialogFilter,

    // Chart, legend, data box and channel popup
    AllLinesTab,
    SeriesTitle,
    ChannelNumber,
    ChannelWithDescription,
    AppVersionLine,
    LibraryVersionLine,
    AxisLabelFormatVoltage,
    AxisLabelFormatCurrent,
    AxisLabelFormatCapacity,
    DataBoxEmptyCell,
    ChannelDescCaption,
    ClearChannelDescCaption,

    // Menu bar, toolbars, tool windows and status bar
    MenuBarCaption,
    MenuFile,
    MenuView,
    MenuToolbars,
    MenuChart,
    MenuHelp,
    MenuReopen,
    ReopenListCaption,
    FileToolbarCaption,
    ChartToolbarCaption,
    ChannelStateWindowCaption,
    DataBoxWindowCaption,
    PortStatePanelHint,
    PortStateClosed,
    PortStateFailed,
    PortStateChecking,
    PortStateReceiving,
    PortStateNoData,
    DataStatePanelHint,
    TotalFrameCountPanelHint,
    LostFrameCountPanelHint,

    // Main window commands
    FileOpenCaption,
    FileOpenHint,
    FileCloseCaption,
    FileEnabledCaption,
    FileEnabledHint,
    FileDisabledCaption,
    FileDisabledHint,
    FileSaveAsCaption,
    FileSaveAsHint,
    FileExportCaption,
    FileOptionCaption,
    FileClearReopenListCaption,
    FileExitCaption,
    ShowMainWindowCaption,
    ViewFileBarCaption,
    ViewChartBarCaption,
    ViewStatusBarCaption,
    ViewChannelStatePanelCaption,
    ViewDataBoxCaption,
    ViewPortStatePanelCaption,
    ViewDataStatePanelCaption,
    ViewTotalFrameCountPanelCaption,
    ViewLostFrameCountPanelCaption,
    ViewFitDesktopCaption,
    ShowAllLineCaption,
    ShowAllLineHint,
    ShowLegendCaption,
    AllowScrollChartCaption,
    AutoScrollCaption,
    ClearDataCaption,
    HelpOnLineHelpCaption,
    HelpHomePageCaption,
    HelpAboutCaption,

    // Value kinds: names, units, show-line commands, their toolbar hints and shortcuts
    ValueNameChannelIndex,
    ValueNameUnLoadVoltage,
    ValueNameLoadVoltage,
    ValueNameUnknow,
    ValueNameCurrent,
    ValueNameTemperature,
    ValueNameWorkingTime,
    ValueNameCapacity,
    ValueNameImpedance,
    ValueUnitChannelIndex,
    ValueUnitUnLoadVoltage,
    ValueUnitLoadVoltage,
    ValueUnitCurrent,
    ValueUnitTemperature,
    ValueUnitWorkingTime,
    ValueUnitCapacity,
    ValueUnitImpedance,
    ShowLineCaptionUnLoadVoltage,
    ShowLineCaptionLoadVoltage,
    ShowLineCaptionUnknow,
    ShowLineCaptionCurrent,
    ShowLineCaptionTemperature,
    ShowLineCaptionWorkingTime,
    ShowLineCaptionCapacity,
    ShowLineCaptionImpedance,
    ShowLineHintUnLoadVoltage,
    ShowLineHintLoadVoltage,
    ShowLineHintCurrent,
    ShowLineHintTemperature,
    ShowLineHintCapacity,
    ShortcutUnLoadVoltage,
    ShortcutCurrent,
    ShortcutTemperature,
    ShortcutCapacity,

    // Options dialog
    OptionCaption,
    OptionOkCaption,
    OptionCancelCaption,
    OptionAxesPage,
    OptionLinesPage,
    OptionMiscPage,
    OptionMinValueCaption,
    OptionMaxValueCaption,
    OptionLineColorCaption,
    OptionMoreColorsCaption,
    OptionLineWidthCaption,
    OptionPageWidthCaption,
    OptionMinToTrayCaption,
    OptionNotifyChargeDoneCaption,
    OptionKeepAwakeCaption,
    OptionReconnectCaption,
    OptionPageWidthFormat,
    OptionEditFormatVoltage,
    OptionEditFormatCurrent,
    OptionEditFormatCapacity,

    // Port selection dialog
    PortCaption,
    PortDescription,
    PortDescriptionHint,
    PortRefreshCaption,
    PortOkCaption,
    PortCancelCaption,
    PortNoneFound,
    PortNoneSelected,

    // About box
    AboutCaption,
    AboutDescription,
    AboutOkCaption,

    // Reconnecting after an unplug
    PortStateReconnecting,

    // Keeping the computer awake while charging
    KeepAwakeReason,
    PortKeepingAwake,

    // The end-of-charge notice
    ChargeDoneSummary,
    ChargeDoneBody,

    // Keeping recordings on disk
    FileRecordingsCaption,
    FileRecordingsHint,
    RestoreQuestion,
    RestoreDetail,
    RecordingsUnavailable,
    RecordingsRenewed,
    RecordingsReadOnly,
    RecordingWriteFailed,
    RecordingDiskFull,
    RecordingInMemory,
    RecordingOpenFailed,
    AppTitleWithRecording,
    FullExportDialogTitle,

    // Stored recordings dialog
    RecordingsCaption,
    RecordingsOpenCaption,
    RecordingsDeleteCaption,
    RecordingsExportCaption,
    RecordingsExportFullCaption,
    RecordingsCloseCaption,
    RecordingsStartColumn,
    RecordingsPortColumn,
    RecordingsDurationColumn,
    RecordingsChargedColumn,
    RecordingsCapacityColumn,
    RecordingsDescriptionColumn,
    RecordingsSizeColumn,
    RecordingsMarkColumn,
    RecordingsLiveMark,
    RecordingsUncleanMark,
    RecordingsCapacityFormat,
    RecordingsSizeKiloBytes,
    RecordingsSizeMegaBytes,
    RecordingsDeleteQuestion,
    RecordingsLiveNotDeleted,

    // Notices inside the main window
    NoticeBarName,
    NoticeDismissCaption,

    // Why a file was not saved
    FileSaveSystemReason,
    FileSaveNotAFileReason,
    FileSaveUnknownReason,

    // Recordings store: damage, another program's lock, why a file cannot be used
    RecordingsForeign,
    RecordingsStrayLog,
    RecordingsNotAFile,
    RecordingsReadOnlyFile,
    RecordingsReadOnlyFolder,
    RecordingsOtherOwner,
    RecordingDamaged,
    RecordingPaused,
    RecordingResumesLater,

    // Recordings read and offered away from the window's thread
    RecordingsLoading,
    RecordingsDeleting,
    RecordingsUnfinishedNotice,
    RecordingsShowCaption,

    // The desktop's services failing: keeping awake and the end-of-charge notice
    PortNotKeptAwake,
    ChargeDoneNotice,

    // Charges found in the files of an older build
    RecordingsConverting,
    RecordingsNotConverted,

    // Notes in a recording
    AddNoteCaption,
    AddNoteHint,
    AddNoteTitle,
    AddNotePrompt,
    NoteNotStored,
    RecordingsNotesCaption,
    RecordingsNoteTimeColumn,
    RecordingsNoteStepColumn,
    RecordingsNoteTextColumn,

    // Not a text: the number of ids.
    Count
};

// The text of Id; empty only for Count.
QString LoadStr(TTextId Id);
