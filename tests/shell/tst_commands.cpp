// The command vocabulary of the main window: shortcuts, menus and context menus in order,
// toolbars and tool windows with their view commands, the help commands and the about box.
#include "MainFixture.h"
#include "resources/Version.h"
#include "settings/About.h"
#include "settings/Constant.h"
#include "settings/Option.h"
#include "shell/AppModule.h"
#include "tests/support/BoxAnswerer.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/TempConfig.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QDockWidget>
#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

// Takes the addresses the program hands to the desktop instead of a browser or mail program.
class TUrlCatcher : public QObject
{
    Q_OBJECT

public:
    // Registers this object for the http, https and mailto schemes, so any address the program
    // opens through the desktop service arrives at Open instead of leaving the process. The slot
    // is named by the string "Open", so renaming or removing the slot would stop every address
    // from being recorded.
    TUrlCatcher()
    {
        for (const char *scheme : {"http", "https", "mailto"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "Open");
    }
    // Unregisters the same three schemes, so a later test without a catcher gets the desktop's own
    // handling again.
    ~TUrlCatcher() override
    {
        for (const char *scheme : {"http", "https", "mailto"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    // Every address received, in the order the commands opened it.
    QStringList Urls;

public slots:
    void Open(const QUrl &Url) { Urls << Url.toString(); }
};

namespace {

// A program file carrying the version block of Major.Minor.Release.Build.
QString StampedProgram(const QTemporaryDir &Dir, quint16 Major, quint16 Minor, quint16 Release, quint16 Build)
{
    // Writes 3000 filler bytes, then the version marker, then four 16-bit words. The result is an
    // empty string if the file cannot be written completely.
    const auto block = ProgramVersionBlock();
    QByteArray bytes(3000, 'x');
    bytes += QByteArray(reinterpret_cast<const char *>(block.data()), VersionMarkerSize);
    // Each word is written low byte first, in the order Minor, Major, Build, Release. For 2, 0, 3,
    // 41 the bytes are 00 00, 02 00, 29 00, 03 00.
    for (quint16 word : {Minor, Major, Build, Release})
        bytes += QByteArray(1, char(word & 0xFF)) + QByteArray(1, char(word >> 8));
    QFile file(Dir.filePath(QStringLiteral("stamped.exe")));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return file.fileName();
}

} // namespace

class TestCommands : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The temporary configuration is set up before the modules start, so no test reads or
        // writes a real stored configuration.
        UseTemporaryConfig();
        InitializeModules();
    }

    void EveryShortcutReachesItsCommand()
    {
        TMainFixture f;
        TfrmMain &form = *f.Form;
        ShowActive(form);
        TUrlCatcher urls;
        // Counts the dialogs the shortcuts bring up and closes each one, so the key presses do not
        // block.
        TModalDismisser dismisser;
        struct TCase {
            QKeyCombination Keys;
            QAction *Action;
            // Page shortcuts move to their tab. Shift+F1 brings the tab back to 0 after Shift+F5
            // has left it on 3.
            int Tab; // the page tab afterwards
        };
        QAction *voltage = form.Pages->FindPageAction(vtUnLoadVoltage);
        QAction *current = form.Pages->FindPageAction(vtCurrent);
        QAction *capacity = form.Pages->FindPageAction(vtCapacity);
        const TCase cases[] = {
            {Qt::ControlModifier | Qt::Key_O, form.actFileOpen, 0},
            {Qt::ControlModifier | Qt::Key_S, form.actFileSaveAs, 0},
            {Qt::ControlModifier | Qt::Key_E, form.actFileExport, 0},
            {Qt::ControlModifier | Qt::Key_D, form.actClearData, 0},
            {QKeyCombination(Qt::Key_F8), form.actFileOption, 0},
            {QKeyCombination(Qt::Key_F1), form.actHelpOnLineHelp, 0},
            {Qt::ShiftModifier | Qt::Key_F2, voltage, 1},
            {Qt::ShiftModifier | Qt::Key_F3, current, 2},
            {Qt::ShiftModifier | Qt::Key_F5, capacity, 3},
            {Qt::ShiftModifier | Qt::Key_F1, form.actShowAllLine, 0},
        };
        // The spies for each key are built after the previous key, so their counts belong to that
        // key alone. A spy's index matches the action's index in this list.
        QList<QAction *> all = form.actions();
        for (const TCase &c : cases) {
            // Each spy is kept behind a pointer because a QSignalSpy cannot be copied into the
            // vector.
            std::vector<std::unique_ptr<QSignalSpy>> spies;
            for (QAction *action : all)
                spies.push_back(std::make_unique<QSignalSpy>(action, &QAction::triggered));
            // A dialog that came and went hands the focus back to the main window.
            QApplication::setActiveWindow(&form);
            QVERIFY(QTest::qWaitForWindowActive(&form));
            QTest::keyClick(&form, c.Keys.key(), c.Keys.keyboardModifiers());
            // Every action other than the expected one must stay untriggered. This catches a key
            // that is bound twice as well as a key that reaches nothing.
            for (qsizetype i = 0; i < all.size(); ++i)
                QVERIFY2(spies[std::size_t(i)]->count() == (all[i] == c.Action ? 1 : 0),
                         qPrintable(c.Action->text() + QStringLiteral(" / ") + all[i]->text()));
            // Checked after each key, so the Shift+F page keys are also proved to select the page
            // and not only to fire the action.
            QCOMPARE(form.tsTabPage->currentIndex(), c.Tab);
        }
        // Ctrl+O, Ctrl+S, Ctrl+E, Ctrl+D and F8 each brought up their dialog or question.
        QCOMPARE(dismisser.Count, 5);
        // Only F1 opens an address. The other four commands that bring up a dialog are handled by
        // the dismisser.
        QCOMPARE(urls.Urls, QStringList({"http://www.korvane.example/"}));

        // Shift+F4 belongs to no command.
        QTest::keyClick(&form, Qt::Key_F2, Qt::ShiftModifier);
        // Shift+F2 was pressed before these spies exist. It puts the tab on 1, so the unchanged
        // index below shows that Shift+F4 neither fires an action nor switches the page.
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        for (QAction *action : all)
            spies.push_back(std::make_unique<QSignalSpy>(action, &QAction::triggered));
        QTest::keyClick(&form, Qt::Key_F4, Qt::ShiftModifier);
        for (const auto &spy : spies)
            QCOMPARE(spy->count(), 0);
        QCOMPARE(form.tsTabPage->currentIndex(), 1);
    }

    void MenusToolbarsAndContextMenusInOrder()
    {
        TMainFixture f;
        TfrmMain &form = *f.Form;
        // Separators appear as "-" in the expected lists, so both the order and the grouping of
        // every menu are fixed here.
        QCOMPARE(ActionTexts(form.menuBar()->actions()), QStringList({"文件(&F)", "视图(&V)", "图表(&C)", "帮助(&H)"}));
        QCOMPARE(form.menuBar()->windowTitle(), QStringLiteral("菜单"));
        QCOMPARE(ActionTexts(form.mnuFile->actions()),
                 QStringList({"打开(&O)...", "重新打开", "关闭(&C)", "-", "接收", "停止", "-", "另存为(&A)...",
                              "导出数据(&E)...", "记录(&R)...", "电池记录(&H)...", "-", "退出(&X)"}));
        QCOMPARE(ActionTexts(form.mnuView->actions()), QStringList({"工具栏(&T)", "-", "状态栏(&S)", "通道状态面板(&C)",
                                                                    "数据窗口(&D)", "-", "立即适合桌面"}));
        QCOMPARE(ActionTexts(form.mnuToolbars->actions()), QStringList({"文件", "图表"}));
        QCOMPARE(ActionTexts(form.mnuChart->actions()),
                 QStringList({"选项...", "-", "显示图例", "滚动图表", "自动滚动", "-", "清除所有数据", "添加备注...",
                              "-", "全部曲线", "电压", "电流", "容量"}));
        QCOMPARE(ActionTexts(form.mnuHelp->actions()),
                 QStringList({"在线帮助(&H)", "Korvane 主页", "-", "关于(&A)..."}));
        QCOMPARE(ActionTexts(form.tbxtlbrFile->actions()),
                 QStringList({"打开(&O)...", "另存为(&A)...", "记录(&R)...", "电池记录(&H)...", "-", "接收", "停止"}));
        QCOMPARE(form.tbxtlbrFile->windowTitle(), QStringLiteral("文件"));
        QCOMPARE(form.tbxtlbrView->windowTitle(), QStringLiteral("图表"));
        QVERIFY(form.tbxtlbrFile->isMovable() && form.tbxtlbrView->isMovable());
        // The Open button on the file toolbar carries the recent-ports menu as its drop-down.
        auto *open = qobject_cast<QToolButton *>(form.tbxtlbrFile->widgetForAction(form.actFileOpen));
        QVERIFY(open && open->menu() == form.mnuReopen);
        // Comparing cache keys shows that the menu uses the same icon image as entry 1 of the
        // form's icon list, not just an icon that looks alike.
        QCOMPARE(form.mnuReopen->icon().cacheKey(), form.Icon(1).cacheKey());

        QCOMPARE(ActionTexts(form.TBXpmChart->actions()),
                 QStringList({"选项...", "-", "显示图例", "滚动图表", "自动滚动", "-", "添加备注..."}));
        QCOMPARE(ActionTexts(form.TBXpmToolbar->actions()), QStringList({"文件", "图表"}));
        QCOMPARE(ActionTexts(form.TBXpmBottomBar->actions()), QStringList({"通道状态面板(&C)", "数据窗口(&D)"}));
        QCOMPARE(ActionTexts(form.TBXpmStatusBar->actions()),
                 QStringList({"端口状态", "数据状态", "接收帧数", "丢失帧数"}));
        QCOMPARE(ActionTexts(form.TBXpmTrayIcon->actions()),
                 QStringList({"显示主窗口(&S)", "-", "接收", "停止", "-", "退出(&X)"}));
        QCOMPARE(form.TBXpmTrayIcon->defaultAction(), form.actShowMainWindow);

        // Categories, hints and icons as the commands carry them.
        QCOMPARE(form.actFileOption->property(ActionCategoryProperty).toString(), QStringLiteral("File"));
        QCOMPARE(form.actViewFitDesktop->property(ActionCategoryProperty).toString(), QStringLiteral("View"));
        QCOMPARE(form.actClearData->property(ActionCategoryProperty).toString(), QStringLiteral("Chart"));
        QCOMPARE(form.actHelpAbout->property(ActionCategoryProperty).toString(), QStringLiteral("Help"));
        QCOMPARE(form.actFileEnabled->toolTip(), QStringLiteral("允许接收数据"));
        QCOMPARE(form.actFileOption->icon().cacheKey(), form.Icon(28).cacheKey());
        QCOMPARE(form.actHelpHomePage->property("HelpContext").toInt(), 30);
        // Index 28, used for the options icon above, is the last entry of these 29.
        QCOMPARE(form.IconList.size(), 29);
    }

    // 添加备注 (Ctrl+M, or the chart's popup at a point) asks for a line of text and notes it at
    // the read-out's step, the newest step, or the step under the popup's point; with no step
    // of a recording going on or shown, it is disabled and nothing is asked.
    void NoteCommandFollowsTheSession_data()
    {
        // Whether both note commands are enabled once the events have run.
        QTest::addColumn<bool>("Enabled");
        // Events | keys or popup (at step 2), then what is typed | notes as step:text@recording
        QTest::addColumn<QString>("Case");
        // In each row the events run first, then the command is reached by Ctrl+M or through the
        // chart popup at step 2, and the expected notes are listed as step:text@recording. For
        // example, "open step step step | keys:warm | 3:warm@0" notes "warm" at step 3, the newest
        // step, in recording 0.
        QTest::newRow("no session") << false << " | keys:x |";
        QTest::newRow("a port open without a step yet") << false << "open | keys:x |";
        QTest::newRow("the newest step") << true << "open step step step | keys:warm | 3:warm@0";
        QTest::newRow("the read-out's step") << true << "open step step step cursor1 | keys:a b | 1:a b@0";
        QTest::newRow("the popup's point") << true << "open step step step | popup:here | 2:here@0";
        // After trimming, the middle part is "keys:", so nothing is typed. Return on an empty line
        // leaves no note.
        QTest::newRow("nothing typed: no note") << true << "open step step | keys:  |";
        QTest::newRow("closed: nothing to note") << false << "open step close | keys:x |";
        QTest::newRow("cleared, until the next step") << false << "open step clear | popup:x |";
        QTest::newRow("cleared, then a step") << true << "open step clear step | keys:new | 1:new@0";
    }

    void NoteCommandFollowsTheSession()
    {
        QFETCH(bool, Enabled);
        QFETCH(QString, Case);
        // Splitting gives three parts. The last one is empty when no note is expected, and it is
        // compared directly with the joined notes below.
        QStringList parts = Case.split(QLatin1Char('|'));
        for (QString &part : parts)
            part = part.trimmed();
        const QString via = parts[1].section(QLatin1Char(':'), 0, 0);
        // Everything after the first colon, so the typed text may hold spaces or further colons.
        const QString typed = parts[1].section(QLatin1Char(':'), 1);

        TMainFixture f;
        TfrmMain &form = *f.Form;
        ShowActive(form);
        // Answers Ok to the question that the clear event raises.
        TBoxAnswerer answerer(QMessageBox::Ok); // the clear's question
        for (const QString &event : parts[0].split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (event == QLatin1String("open"))
                f.OpenIn(fmSingle);
            else if (event == QLatin1String("step"))
                f.FeedStep(1300, 500);
            else if (event == QLatin1String("close"))
                f.Link().Close();
            else if (event == QLatin1String("clear"))
                form.actClearData->trigger();
            else if (event.startsWith(QLatin1String("cursor")))
                form.Pages->View().Cursor = event.mid(6).toInt();
        }
        QCOMPARE(form.actAddNote->isEnabled(), Enabled);
        QCOMPARE(form.actAddNoteHere->isEnabled(), Enabled);

        // The dialog is modal: it has come and gone when the key or the item returns.
        int asked = 0;
        // A dismisser exists only when the commands should be disabled. Any dialog that opens
        // anyway is counted, and the check below then fails.
        std::optional<TModalDismisser> none;
        if (Enabled)
            WhenModalUp<QInputDialog>([&](QInputDialog *Dialog) {
                ++asked;
                QTest::keyClicks(QApplication::focusWidget(), typed);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                QVERIFY(!Dialog->isVisible());
            });
        else
            none.emplace();
        if (via == QLatin1String("keys")) {
            // A question that came and went hands the focus back to the main window.
            QApplication::setActiveWindow(&form);
            QVERIFY(QTest::qWaitForWindowActive(&form));
            QTest::keyClick(&form, Qt::Key_M, Qt::ControlModifier);
        } else {
            // Replotting first lays the axes out, so the pixel computed for step 2 falls on that
            // step in the chart's current state.
            form.Chart->replot();
            // The popup request is emitted directly, at step 2 on the time axis and the vertical
            // middle of the plot area.
            emit form.Chart->customContextMenuRequested(
                QPoint(int(form.Chart->TimeAxis()->coordToPixel(2)), form.Chart->PlotRect().center().y()));
            QTRY_VERIFY(form.TBXpmChart->isVisible());
            // Chosen as a click does it: the menu goes, then its item runs.
            form.TBXpmChart->close();
            form.actAddNoteHere->trigger();
        }
        // When the commands are enabled exactly one input dialog must appear. When they are
        // disabled, neither path may bring up any dialog.
        QCOMPARE(asked + (none ? none->Count : 0), Enabled ? 1 : 0);

        QStringList notes;
        for (const TNote &note : f.Session().Notes())
            notes << QStringLiteral("%1:%2@%3").arg(note.Step).arg(note.Text).arg(note.Recording);
        // Notes are joined with spaces, in the order the session holds them. A row expecting no
        // note compares against the empty third part.
        QCOMPARE(notes.join(QLatin1Char(' ')), parts[2]);
    }

    void ClosedWindowsUncheckTheirCommands()
    {
        TMainFixture f;
        TfrmMain &form = *f.Form;
        ShowActive(form);
        QVERIFY(form.tbxtlwndwChannelState->features() & QDockWidget::DockWidgetClosable);
        // The object name of the close button that Qt puts on a closable dock widget. Clicking it
        // closes the panel the way a user would.
        auto *close = form.tbxtlwndwChannelState->findChild<QAbstractButton *>("qt_dockwidget_closebutton");
        QVERIFY(close);
        close->click();
        // The action's check state is waited for rather than read at once, so the hidden dock has
        // time to update it.
        QTRY_VERIFY(!form.actViewChannelStatePanel->isChecked());
        QVERIFY(form.mnuView->actions().contains(form.actViewChannelStatePanel));
        QVERIFY(form.TBXpmBottomBar->actions().contains(form.actViewChannelStatePanel));
        // Closing one tool window leaves the other window's command checked.
        QVERIFY(form.actViewDataBox->isChecked());
        form.actViewChannelStatePanel->trigger();
        QVERIFY(form.tbxtlwndwChannelState->isVisible());
        QVERIFY(form.actViewChannelStatePanel->isChecked());

        // Hiding the toolbar directly, not through its command, must still uncheck the command.
        form.tbxtlbrView->hide();
        QVERIFY(!form.actViewChartBar->isChecked());
        form.actViewChartBar->trigger();
        QVERIFY(form.tbxtlbrView->isVisible());
        // The file toolbar starts shown, so triggering its command hides it and unchecks the
        // command.
        form.actViewFileBar->trigger();
        QVERIFY(form.tbxtlbrFile->isHidden());
        QVERIFY(!form.actViewFileBar->isChecked());
    }

    void HelpCommandsOpenTheHomePage()
    {
        TMainFixture f;
        TUrlCatcher urls;
        f.Form->actHelpHomePage->trigger();
        f.Form->actHelpOnLineHelp->trigger();
        // Both help commands open the same home page, each once, in the order they were triggered.
        QCOMPARE(urls.Urls, QStringList({"http://www.korvane.example/", "http://www.korvane.example/"}));
    }

    // Where no program takes the address, a warning names it instead of nothing happening.
    void HelpCommandsSayWhenNoBrowserOpens()
    {
        // No catcher is installed here, and the test expects a warning for each address that fails
        // to open.
        TMainFixture f;
        TBoxAnswerer answerer(QMessageBox::Ok);
        f.Form->actHelpOnLineHelp->trigger();
        f.Form->actHelpHomePage->trigger();
        // One warning for each command, each naming the address and using the application's
        // caption.
        QCOMPARE(answerer.Count(), 2);
        for (int i = 0; i < 2; ++i) {
            QVERIFY(answerer.Texts[i].contains(QStringLiteral("http://www.korvane.example/")));
            QCOMPARE(answerer.Icons[i], QMessageBox::Warning);
            QCOMPARE(answerer.Captions[i], QStringLiteral("Korvane 联机应用程序"));
        }
    }

    void AboutBoxShowsVersionsAndOpensTheLinks()
    {
        TMainFixture f;
        TfrmMain &form = *f.Form;
        ShowActive(form);
        QTemporaryDir dir;
        // The global version text is replaced for this test and restored at the end, so later
        // tests see the normal value.
        const QString saved = AppVersionText;
        // With Major 2, Minor 0, Release 3 and Build 41, the box is expected to show "Korvane
        // 2.0.3 (Build 41)".
        AppVersionText = FormatFileVersion(StampedProgram(dir, 2, 0, 3, 41));
        TUrlCatcher urls;
        // The show handler runs again afterwards and fits the window to the desktop.
        const QRect fitted = form.geometry();
        // Fixing the size away from the fitted geometry shows, through the last comparison, that
        // closing the box fits the window to the desktop again.
        form.setFixedSize(400, 300);
        WhenModalUp<TfrmAbout>([&](TfrmAbout *box) {
            QCOMPARE(box->windowTitle(), QStringLiteral("关于 Korvane"));
            QCOMPARE(box->size(), QSize(319, 319));
            QVERIFY(box->lblAppVer->isVisibleTo(box));
            QCOMPARE(box->lblAppVer->text(), QStringLiteral("Korvane 2.0.3 (Build 41)"));
            QCOMPARE(box->lblKRVChargerVer->text(), QStringLiteral("Korvane 支持库: 2.0"));
            QCOMPARE(box->Memo->toPlainText(), QStringLiteral("Korvane 联机应用程序。"));
            QVERIFY(box->Memo->isReadOnly());
            QCOMPARE(box->imgLogo->pixmap().size(), QSize(300, 73));
            QCOMPARE(box->TBXLinkHomePage->text(), QStringLiteral("http://www.korvane.example/"));
            QCOMPARE(box->TBXLinkMailToMe->text(), QStringLiteral("support@korvane.example"));
            QVERIFY(box->TBXLinkHomePage->font().underline());
            QCOMPARE(box->TBXLinkHomePage->cursor().shape(), HandPointCursor().shape());
            QCOMPARE(box->btnOK->text(), QStringLiteral("确定(&O)"));
            box->TBXLinkHomePage->click();
            box->TBXLinkMailToMe->click();
            // Return closes the modal box, so the trigger below returns and the recorded addresses
            // can be checked.
            QTest::keyClick(box, Qt::Key_Return);
        });
        form.actHelpAbout->trigger();
        // Each link opens its own address in click order. The mail link gains the mailto scheme.
        QCOMPARE(urls.Urls, QStringList({"http://www.korvane.example/", "mailto:support@korvane.example"}));
        QCOMPARE(form.geometry(), fitted);

        // A program without a version block shows no version line.
        AppVersionText = FormatFileVersion(dir.filePath(QStringLiteral("missing.exe")));
        // Built and filled without being shown. isVisibleTo still tells whether Fill hid the
        // label.
        TfrmAbout box(&form);
        box.Fill();
        QVERIFY(!box.lblAppVer->isVisibleTo(&box));
        QCOMPARE(box.lblKRVChargerVer->text(), QStringLiteral("Korvane 支持库: 2.0"));
        AppVersionText = saved;
    }
};

QTEST_MAIN(TestCommands)
#include "tst_commands.moc"
