/*
 * Holds every user-visible text as a UTF-16 literal in one constant array, and LoadStr turns an id
 * into a QString by using the id as an index into that array. Two compile-time checks tie the
 * array to TTextId. The first requires the array's length to equal Count. The second requires each
 * entry's id to match its position and its text to be non-null and non-empty. Because lookup is
 * positional, the Id stored in each entry is read only by those checks. So adding an id means
 * adding its text at the same position in both the enumeration and the table, or the build stops.
 */
#include "Texts.h"

#include <array>
#include <cstddef>

namespace {

// Declared in the unnamed namespace, so this pairing of id and text is private to this translation
// unit. It exists so the compile-time checks can compare each entry's declared id with its place
// in the array.
struct TTextEntry {
    // Compared against the entry's index by EveryIdInPlace; LoadStr never reads it and finds an
    // entry by position alone.
    TTextId Id;
    // Points to a null-terminated UTF-16 literal with static storage, so the pointer stays valid
    // for the whole run and LoadStr may read it at any time. The checks require it to be non-null
    // with a non-zero first unit.
    const char16_t *Text;
};

using enum TTextId;

// One entry per id, in id order; the checks below turn a missing or misplaced text into a
// compile error.
constexpr TTextEntry Texts[] = {
    // The application and the maker
    {AppTitle, u"Korvane 联机应用程序"},
    {AppTitleWithPort, u"Korvane 联机应用程序 - COM%d"},
    {AppVersionFormat, u"%d.%d.%d (Build %d)"},
    {PortName, u"COM%d"},
    {HomePageAddress, u"http://www.korvane.example/"},
    {MailAddress, u"support@korvane.example"},
    {MailToFormat, u"mailto:%s"},

    // Questions, warnings and errors of the main window
    {QuitQuestion, u"确定要退出 %s %s 吗 ?"},
    {ClearDataQuestion, u"确定要清除数据吗？清除后数据将不能恢复。"},
    {CurveAccessError, u"曲线访问错误 - 通道 %d: %s。"},
    {AxisAccessError, u"数轴访问错误 - %s"},
    {SaveOptionsFailed, u"保存选项失败。请检查是否有注册表读写权限。"},
    {ReplaceConnectionQuestion, u"连接到 COM%d 的充电器已经打开，需要打开其他的充电器吗？"},
    {ReplaceConnectionNote, u"%s 一次只能连接到一个充电器。"},
    {ClosePortQuestion, u"确定要关闭端口: COM%d 吗 ?"},
    {PortOpenFailed, u"端口打开失败。请确认端口: COM%d 没有被占用。"},
    {FileOverwriteQuestion, u"文件 %s 已经存在，是否覆盖？"},
    {FileSaveFailed, u"文件保存失败。"},
    {AddressOpenFailed, u"无法打开 %s。请确认系统中有可以打开它的程序（例如网页浏览器）。"},
    {PortNoDeviceReason, u"原因：系统中没有与 COM%d 对应的设备。"},
    {PortNotFoundReason, u"原因：找不到设备 %s，它可能已被拔出。"},
    {PortAccessDeniedReason, u"原因：没有打开 %s 的权限。在 Linux 上，用户须属于 %s 组，加入后重新登录才生效。"},
    {PortBusyReason, u"原因：%s 正被其他程序使用。"},
    {PortOtherReason, u"原因：打开 %s 时系统报告：%s"},
    {MessageBoxOkCaption, u"确定"},
    {MessageBoxCancelCaption, u"取消"},

    // Picture and export file dialogs
    {SaveImageDialogTitle, u"另存为"},
    {SaveImageDialogFilter,
     u"BMP - Window位图(*.bmp)|*.bmp|JPG - JPEG 图像(*.jpg)|*.jpg|PNG - 便携式网络图形(*.png)|*.png"},
    {ExportDialogTitle, u"导出数据"},
    {ExportDialogFilter, u"CSV - CSV文件(*.csv)|*.csv"},

    // Chart, legend, data box and channel popup
    {AllLinesTab, u"全部曲线"},
    {SeriesTitle, u"通道 %d - %s"},
    {ChannelNumber, u"通道 %d"},
    {ChannelWithDescription, u"通道 %d - %s"},
    {AppVersionLine, u"Korvane %s"},
    {LibraryVersionLine, u"Korvane 支持库: %d.%d"},
    {AxisLabelFormatVoltage, u"#0.000 V"},
    {AxisLabelFormatCurrent, u"#0 mA"},
    {AxisLabelFormatCapacity, u"#0 mAh"},
    {DataBoxEmptyCell, u"-"},
    {ChannelDescCaption, u"描述"},
    {ClearChannelDescCaption, u"清空(&C)"},

    // Menu bar, toolbars, tool windows and status bar
    {MenuBarCaption, u"菜单"},
    {MenuFile, u"文件(&F)"},
    {MenuView, u"视图(&V)"},
    {MenuToolbars, u"工具栏(&T)"},
    {MenuChart, u"图表(&C)"},
    {MenuHelp, u"帮助(&H)"},
    {MenuReopen, u"重新打开"},
    {ReopenListCaption, u"打开(&O)..."},
    {FileToolbarCaption, u"文件"},
    {ChartToolbarCaption, u"图表"},
    {ChannelStateWindowCaption, u"通道面板"},
    {DataBoxWindowCaption, u"数据窗口"},
    {PortStatePanelHint, u"端口状态"},
    {PortStateClosed, u"已关闭"},
    {PortStateFailed, u"打开失败，已关闭"},
    {PortStateChecking, u"已打开，正在识别充电器的数据帧"},
    {PortStateReceiving, u"已打开，正在接收数据"},
    {PortStateNoData, u"已打开，没有收到数据"},
    {DataStatePanelHint, u"数据状态"},
    {TotalFrameCountPanelHint, u"接收帧数"},
    {LostFrameCountPanelHint, u"丢失帧数"},

    // Main window commands
    {FileOpenCaption, u"打开(&O)..."},
    {FileOpenHint, u"打开连接到充电器的串口"},
    {FileCloseCaption, u"关闭(&C)"},
    {FileEnabledCaption, u"接收"},
    {FileEnabledHint, u"允许接收数据"},
    {FileDisabledCaption, u"停止"},
    {FileDisabledHint, u"停止接收数据"},
    {FileSaveAsCaption, u"另存为(&A)..."},
    {FileSaveAsHint, u"将图表保存为图形文件"},
    {FileExportCaption, u"导出数据(&E)..."},
    {FileOptionCaption, u"选项..."},
    {FileClearReopenListCaption, u"清空列表(&C)"},
    {FileExitCaption, u"退出(&X)"},
    {ShowMainWindowCaption, u"显示主窗口(&S)"},
    {ViewFileBarCaption, u"文件"},
    {ViewChartBarCaption, u"图表"},
    {ViewStatusBarCaption, u"状态栏(&S)"},
    {ViewChannelStatePanelCaption, u"通道状态面板(&C)"},
    {ViewDataBoxCaption, u"数据窗口(&D)"},
    {ViewPortStatePanelCaption, u"端口状态"},
    {ViewDataStatePanelCaption, u"数据状态"},
    {ViewTotalFrameCountPanelCaption, u"接收帧数"},
    {ViewLostFrameCountPanelCaption, u"丢失帧数"},
    {ViewFitDesktopCaption, u"立即适合桌面"},
    {ShowAllLineCaption, u"全部曲线"},
    {ShowAllLineHint, u"显示全部数据曲线"},
    {ShowLegendCaption, u"显示图例"},
    {AllowScrollChartCaption, u"滚动图表"},
    {AutoScrollCaption, u"自动滚动"},
    {ClearDataCaption, u"清除所有数据"},
    {HelpOnLineHelpCaption, u"在线帮助(&H)"},
    {HelpHomePageCaption, u"Korvane 主页"},
    {HelpAboutCaption, u"关于(&A)..."},

    // Value kinds: names, units, show-line commands, their toolbar hints and shortcuts
    {ValueNameChannelIndex, u"通道编号"},
    {ValueNameUnLoadVoltage, u"电压"},
    {ValueNameLoadVoltage, u"负载电压"},
    {ValueNameUnknow, u"未知"},
    {ValueNameCurrent, u"电流"},
    {ValueNameTemperature, u"温度"},
    {ValueNameWorkingTime, u"时间"},
    {ValueNameCapacity, u"容量"},
    {ValueNameImpedance, u"内阻"},
    {ValueUnitChannelIndex, u"#"},
    {ValueUnitUnLoadVoltage, u"V"},
    {ValueUnitLoadVoltage, u"V"},
    {ValueUnitCurrent, u"mA"},
    {ValueUnitTemperature, u"C"},
    {ValueUnitWorkingTime, u"min"},
    {ValueUnitCapacity, u"mAh"},
    {ValueUnitImpedance, u"mOhm"},
    {ShowLineCaptionUnLoadVoltage, u"电压"},
    {ShowLineCaptionLoadVoltage, u"负载电压"},
    {ShowLineCaptionUnknow, u"未知"},
    {ShowLineCaptionCurrent, u"电流"},
    {ShowLineCaptionTemperature, u"温度"},
    {ShowLineCaptionWorkingTime, u"时间"},
    {ShowLineCaptionCapacity, u"容量"},
    {ShowLineCaptionImpedance, u"内阻"},
    {ShowLineHintUnLoadVoltage, u"显示电压曲线"},
    {ShowLineHintLoadVoltage, u"显示负载电压曲线"},
    {ShowLineHintCurrent, u"显示电流曲线"},
    {ShowLineHintTemperature, u"显示温度曲线"},
    {ShowLineHintCapacity, u"显示容量曲线"},
    {ShortcutUnLoadVoltage, u"Shift+F2"},
    {ShortcutCurrent, u"Shift+F3"},
    {ShortcutTemperature, u"Shift+F4"},
    {ShortcutCapacity, u"Shift+F5"},

    // Options dialog
    {OptionCaption, u"选项"},
    {OptionOkCaption, u"确定(&O)"},
    {OptionCancelCaption, u"取消(&C)"},
    {OptionAxesPage, u"数轴"},
    {OptionLinesPage, u"曲线"},
    {OptionMiscPage, u"杂项"},
    {OptionMinValueCaption, u"最小值(&N):"},
    {OptionMaxValueCaption, u"最大值(&X):"},
    {OptionLineColorCaption, u"线条颜色(&C):"},
    {OptionMoreColorsCaption, u"更多..."},
    {OptionLineWidthCaption, u"线条宽度(&W):"},
    {OptionPageWidthCaption, u"每页时间(&T):"},
    {OptionMinToTrayCaption, u"最小化到系统托盘"},
    {OptionNotifyChargeDoneCaption, u"充电完成时通知"},
    {OptionKeepAwakeCaption, u"充电时不让计算机休眠"},
    {OptionReconnectCaption, u"适配器拔出后自动重新连接"},
    {OptionPageWidthFormat, u"0 min"},
    {OptionEditFormatVoltage, u"0.000 V"},
    {OptionEditFormatCurrent, u"0 mA"},
    {OptionEditFormatCapacity, u"#0 mAh"},

    // Port selection dialog
    {PortCaption, u"打开"},
    {PortDescription, u"请选择一个连接到充电器的串口。"},
    {PortDescriptionHint, u"如果找不到串口，请先接上充电器，再单击“刷新”。"},
    {PortRefreshCaption, u"刷新(&R)"},
    {PortOkCaption, u"确定(&O)"},
    {PortCancelCaption, u"取消(&C)"},
    {PortNoneFound, u"没有发现有效端口。"},
    {PortNoneSelected, u"没有选择端口。"},

    // About box
    {AboutCaption, u"关于 Korvane"},
    {AboutDescription, u"Korvane 联机应用程序。"},
    {AboutOkCaption, u"确定(&O)"},

    // Reconnecting after an unplug
    {PortStateReconnecting, u"等待重新连接"},

    // Keeping the computer awake while charging
    {KeepAwakeReason, u"正在充电，保持计算机唤醒"},
    {PortKeepingAwake, u"正在阻止计算机休眠"},

    // The end-of-charge notice
    {ChargeDoneSummary, u"%s 充电完成"},
    {ChargeDoneBody, u"%d mAh, %s"},

    // Keeping recordings on disk
    {FileRecordingsCaption, u"记录(&R)..."},
    {FileRecordingsHint, u"保存的记录"},
    {RestoreQuestion, u"上次的记录没有正常结束。要恢复吗？"},
    {RestoreDetail, u"开始时间：%s，端口：COM%d"},
    {RecordingsUnavailable, u"记录无法保存到磁盘，本次运行只在内存中记录。"},
    {RecordingsRenewed, u"记录文件已损坏，已改名为 %s，并新建了记录文件。"},
    {RecordingsReadOnly, u"记录文件由较新的版本创建，只能查看，不能保存新的记录。"},
    {RecordingWriteFailed, u"记录无法写入磁盘。"},
    {RecordingDiskFull, u"磁盘已满，或文件不能再增大。"},
    {RecordingInMemory, u"接收照常进行，记录只保存在内存中。"},
    {RecordingOpenFailed, u"无法读取这条记录。"},
    {AppTitleWithRecording, u"Korvane 联机应用程序 - 记录 %s"},
    {FullExportDialogTitle, u"导出完整数据"},

    // Stored recordings dialog
    {RecordingsCaption, u"记录"},
    {RecordingsOpenCaption, u"打开"},
    {RecordingsDeleteCaption, u"删除"},
    {RecordingsExportCaption, u"导出..."},
    {RecordingsExportFullCaption, u"导出完整数据..."},
    {RecordingsCloseCaption, u"关闭"},
    {RecordingsStartColumn, u"开始时间"},
    {RecordingsPortColumn, u"端口"},
    {RecordingsDurationColumn, u"时长"},
    {RecordingsChargedColumn, u"充电通道"},
    {RecordingsCapacityColumn, u"最终容量"},
    {RecordingsDescriptionColumn, u"说明"},
    {RecordingsSizeColumn, u"大小"},
    {RecordingsMarkColumn, u"状态"},
    {RecordingsLiveMark, u"记录中"},
    {RecordingsUncleanMark, u"未正常结束"},
    {RecordingsCapacityFormat, u"%d: %d mAh"},
    {RecordingsSizeKiloBytes, u"%s KB"},
    {RecordingsSizeMegaBytes, u"%s MB"},
    {RecordingsDeleteQuestion, u"删除选中的 %d 条记录吗？"},
    {RecordingsLiveNotDeleted, u"%d 条记录正在记录中，没有删除。"},

    // Notices inside the main window
    {NoticeBarName, u"通知"},
    {NoticeDismissCaption, u"关闭此通知"},

    // Why a file was not saved
    {FileSaveSystemReason, u"原因：写入 %s 时系统报告：%s"},
    {FileSaveNotAFileReason, u"原因：%s 不是普通文件，不能替换。"},
    {FileSaveUnknownReason, u"原因：无法写入 %s。"},

    // Recordings store: damage, another program's lock, why a file cannot be used
    {RecordingsForeign, u"记录文件不是本程序的记录文件，已改名为 %s，并新建了记录文件。"},
    {RecordingsStrayLog, u"找到一个没有记录文件的日志文件，已改名为 %s，并新建了记录文件。"},
    {RecordingsNotAFile, u"%s 不是文件。"},
    {RecordingsReadOnlyFile, u"记录文件是只读的。"},
    {RecordingsReadOnlyFolder, u"记录文件所在的文件夹不能写入。"},
    {RecordingsOtherOwner, u"记录文件属于另一个用户，只有该用户可以写入。"},
    {RecordingDamaged, u"记录文件已损坏，已改名为 %s。本次记录已完整写入新建的记录文件，记录继续进行。"},
    {RecordingPaused, u"记录文件正被另一个程序占用，暂停写入。"},
    {RecordingResumesLater, u"接收照常进行，占用结束后会写入全部数据。"},

    // Recordings read and offered away from the window's thread
    {RecordingsLoading, u"正在读取记录……"},
    {RecordingsDeleting, u"正在删除记录……"},
    {RecordingsUnfinishedNotice, u"有 %d 条记录没有正常结束，在“记录”列表中标为“未正常结束”。"},
    {RecordingsShowCaption, u"查看记录"},

    // The desktop's services failing: keeping awake and the end-of-charge notice
    {PortNotKeptAwake, u"无法阻止计算机休眠"},
    {ChargeDoneNotice, u"%s：%s"},
    {RecordingsConverting, u"正在整理以前的记录……"},
    {RecordingsNotConverted, u"以前的记录文件无法整理，文件保持原样。"},
    {AddNoteCaption, u"添加备注..."},
    {AddNoteHint, u"在图表的这一点写下备注"},
    {AddNoteTitle, u"添加备注"},
    {AddNotePrompt, u"%s 的备注（最多 %d 个字）："},
    {NoteNotStored, u"备注无法保存到记录中。"},
    {RecordingsNotesCaption, u"备注："},
    {RecordingsNoteTimeColumn, u"时间"},
    {RecordingsNoteStepColumn, u"采样点"},
    {RecordingsNoteTextColumn, u"备注"},

    // The cells view, charge history and comparing charges
    {FileCellsCaption, u"电池记录(&H)..."},
    {FileCellsHint, u"每节电池的充电记录与容量变化"},
    {CellsCaption, u"电池记录"},
    {CellsLabelColumn, u"电池"},
    {CellsCountColumn, u"充电次数"},
    {CellsLastDateColumn, u"最后充电"},
    {CellsLastCapacityColumn, u"最后容量"},
    {CellsBestCapacityColumn, u"最佳容量"},
    {CellsPercentColumn, u"最后/最佳"},
    {CellsUnlabelled, u"通道 %d，%s"},
    {ChargeStartColumn, u"开始时间"},
    {ChargeDurationColumn, u"时长"},
    {ChargeCapacityColumn, u"容量"},
    {ChargeEnergyColumn, u"能量"},
    {ChargePeakColumn, u"峰值电压"},
    {ChargeFinalColumn, u"最终电压"},
    {ChargeDropColumn, u"压降"},
    {ChargeTemperatureColumn, u"最高温度"},
    {ChargeEndingColumn, u"结束方式"},
    {ChargeChannelColumn, u"通道"},
    {ChargeRunning, u"充电中"},
    {ChargeEndedIdle, u"充电完成"},
    {ChargeEndedClosed, u"端口关闭"},
    {ChargeEndedAdapterLost, u"适配器断开"},
    {ChargeEndedCleared, u"数据清除"},
    {ChargeEndedProgram, u"程序结束"},
    {ChargeLabelFormat, u"%s，%s，%d mAh"},
    {CellsTrendTooFew, u"数据不足"},
    {CellsTrendNotFalling, u"没有下降"},
    {CellsTrendFalling, u"每 30 天下降 %d mAh，预计 %s 降到最佳容量的 80%%"},
    {CellsNoComplete, u"没有完整的充电"},
    {CellsRenameCaption, u"重命名..."},
    {CellsMergeCaption, u"合并..."},
    {CellsExportCaption, u"导出..."},
    {CompareChargesCaption, u"比较充电"},
    {CellsRenamePrompt, u"新名称："},
    {CellsMergePrompt, u"合并为："},
    {CellsRelabelFailed, u"无法更改电池名称。"},
    {CellsHistoryDialogTitle, u"导出充电记录"},
    {CellsChartCapacity, u"容量 (mAh)"},
    {CellsChartComplete, u"完整充电"},
    {CellsChartCut, u"中断的充电"},
    {CellsChartTrend, u"趋势"},
    {CellsChartEndOfLife, u"最佳容量的 80%"},
    {CompareCaption, u"比较充电"},
    {CompareSavePictureCaption, u"另存为..."},
    {CompareExportCaption, u"导出..."},
    {CompareDialogTitle, u"导出比较数据"},
    {CompareLoadFailed, u"无法读取要比较的充电。"},
    {CompareVoltageAxis, u"电压 (V)"},
    {CompareCurrentAxis, u"电流 (mA)"},
    {CompareCapacityAxis, u"容量 (mAh)"},
    {CompareTimeAxis, u"充电开始后 (小时)"},
    {CompareElapsed, u"开始后 %s"},
    {ChargePickerCaption, u"选择要比较的充电（2 到 4 次）"},
    {ChargePickerNone, u"选中的记录中没有充电。"},
    // Push alerts
    {OptionAlertsPage, u"通知"},
    {OptionAlertsEnabledCaption, u"发送提醒到手机"},
    {OptionAlertsFormCaption, u"形式(&F):"},
    {OptionAlertsFormTopic, u"ntfy 主题地址"},
    {OptionAlertsFormPathSegments, u"Bark 地址"},
    {OptionAlertsFormTemplate, u"自定义地址模板"},
    {OptionAlertsAddressCaption, u"地址(&A):"},
    {OptionAlertsMethodCaption, u"方式(&M):"},
    {OptionAlertsMethodGet, u"GET"},
    {OptionAlertsMethodPost, u"JSON POST"},
    {OptionAlertsPlaceholders, u"模板可用 {title} {body} {channel} {capacity} {time} {label}"},
    {OptionAlertsTestCaption, u"测试(&T)"},
    {OptionAlertsTesting, u"正在发送..."},
    {OptionAlertsAddressInvalid, u"提醒地址无效：地址须以 http:// 或 https:// 开头并含有主机名。"},
    {AlertTestTitle, u"Korvane 测试提醒"},
    {AlertTestBody, u"收到这条消息说明提醒设置正确。"},
    {AlertDelivered, u"已送达：%d %s"},
    {AlertStatus, u"服务器回答 %d %s"},
    {AlertRefused, u"连接被拒绝"},
    {AlertHostNotFound, u"找不到服务器"},
    {AlertTimeout, u"服务器没有回答"},
    {AlertSecure, u"安全连接失败（证书不可信）"},
    {AlertOther, u"网络错误：%s"},
    {PortAlertFailing, u"提醒发送失败：%s"},
    {AlertAdapterLostTitle, u"串口适配器断开"},
    {AlertAdapterLostBody, u"COM%d 的适配器已断开超过一分钟，仍在等待它回来。"},
    {AlertRecordingTitle, u"记录无法写入"},
    {OptionLivePagePage, u"网页"},
    {OptionLivePageEnabled, u"在局域网中提供只读网页"},
    {OptionLivePagePort, u"端口(&P):"},
    {OptionLivePageKey, u"访问密钥(&K):"},
    {OptionLivePageNewKey, u"重新生成"},
    {OptionLivePageAddress, u"网页地址:"},
    {OptionLivePageTrusted, u"仅限可信的局域网（未加密的 HTTP）。"},
    {LivePageListenFailed, u"无法在端口 %d 上提供网页。"},
    {LivePageVoltage, u"电压 (V)"},
    {LivePageCurrent, u"电流 (mA)"},
    {LivePageTime, u"时间 (min)"},
    {LivePageCapacity, u"容量 (mAh)"},
    {LivePageChart, u"图表"},
    {LivePageReconnecting, u"与程序的连接中断，正在重新连接……"},
    {LivePageSoundHint, u"轻触页面一次，充电完成时即可发出提示音。"},
    {LivePageCharging, u"充电中"},
    {LivePageIdle, u"空闲"},
};

// Evaluated at compile time by the static_assert below and stops at the first bad entry. For
// example, if the PortBusyReason and PortOtherReason entries were swapped, the entry at
// PortBusyReason's index would carry an id one higher than that index, so this returns false and
// the build fails. It does not compare the length with Count; the separate assertion covers that.
constexpr bool EveryIdInPlace()
{
    // The bound is the table's own size, so each entry is visited whether the table is shorter or
    // longer than the enumeration; a length mismatch is left to the size assertion.
    for (std::size_t i = 0; i < std::size(Texts); ++i) {
        // The id is cast to size_t so it compares directly with the loop index. Text[0] is read
        // only after the null test, because || stops at the first true operand, so a null pointer
        // is never dereferenced here.
        if (static_cast<std::size_t>(Texts[i].Id) != i || Texts[i].Text == nullptr || Texts[i].Text[0] == u'\0')
            return false;
    }
    // Every entry passed. An empty table would also pass this loop trivially, but the size
    // assertion rejects it unless Count were zero.
    return true;
}

// Together with the next assertion, this makes each id from 0 to Count-1 own exactly one entry at
// its own index, with a real text. For example, an enumeration of 300 ids paired with 299 entries
// fails here, before any position is checked.
static_assert(std::size(Texts) == static_cast<std::size_t>(Count), "every text id needs its text");
// Turns a misplaced, null or empty text into a build error rather than a wrong or blank caption at
// run time.
static_assert(EveryIdInPlace(), "texts must stand in id order and none may be empty");

} // namespace

// Constant-time lookup by position, relying on the two assertions above for the entry at an index
// to be the text of that id.
QString LoadStr(TTextId Id)
{
    // The enumeration's int value becomes an index. A negative value forced into TTextId wraps to
    // a very large size_t, so the range test below also catches it.
    const auto index = static_cast<std::size_t>(Id);
    // Because the table's length equals Count, Count itself is the first value refused here. It,
    // and any other out-of-range value, yields an empty QString rather than reading past the
    // array.
    if (index >= std::size(Texts))
        return {};
    // Builds a new QString from the UTF-16 units up to the literal's terminating null, so callers
    // get their own string and the table itself is never handed out.
    return QString::fromUtf16(Texts[index].Text);
}
