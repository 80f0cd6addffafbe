// The main window as the user meets it: start-up state, fitting to the desktop, page
// commands and their shortcuts, line visibility, the quit question and a live charger.
#include "MainFixture.h"
#include "settings/Constant.h"
#include "shell/AppModule.h"
#include "shell/NoticeBar.h"
#include "shell/TrayIcon.h"
#include "tests/support/BoxAnswerer.h"
#include "tests/support/SimProcess.h"
#include "tests/support/TempConfig.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QSplitter>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

// Most tests build a TMainFixture and reach the window through its Form; the live-charger test
// builds a bare TfrmMain instead, because it opens a real port to a simulator process.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, before any test function. It switches to the temporary configuration before the
    // modules are initialised, so the windows built later start from that configuration.
    void initTestCase()
    {
        UseTemporaryConfig();
        InitializeModules();
    }

    void StartsDisconnectedOnTheAllLinesPage()
    {
        TMainFixture f;
        TfrmMain &form = *f.Form;
        // The caption without an open port is exactly the application title; once a port opens,
        // its name is appended, as the quit test shows.
        QCOMPARE(form.windowTitle(), QStringLiteral("Korvane 联机应用程序"));
        QCOMPARE(ApplicationTitle(), QStringLiteral("Korvane 联机应用程序"));
        // No port is open yet, so the charger is closed and disabled, and the close, enable and
        // disable commands are greyed out.
        QCOMPARE(form.Charger->LinkState(), lsClosed);
        QVERIFY(!form.Charger->Enabled());
        QVERIFY(!form.actFileClose->isEnabled());
        QVERIFY(!form.actFileEnabled->isEnabled());
        QVERIFY(!form.actFileDisabled->isEnabled());
        QVERIFY(form.Reception->ExportLines.IsEmpty());
        QVERIFY(!form.TrayActive());
        QVERIFY(form.FLogo && form.FLogo->size() == QSize(300, 73));

        // Four pages: the all-lines page at index 0, then one page per value axis in
        // AxisValueTokens order.
        QCOMPARE(form.tsTabPage->count(), 4);
        QStringList tabs;
        for (int i = 0; i < 4; ++i)
            tabs << form.tsTabPage->tabText(i);
        QCOMPARE(tabs, QStringList({"全部曲线", "电压", "电流", "容量"}));
        QCOMPARE(form.tsTabPage->currentIndex(), 0);
        QVERIFY(form.actShowAllLine->isChecked());
        QCOMPARE(form.Pages->CurrentAxisIndex(), 0);
        // On the all-lines page the right margin is 60, which leaves room for the axes drawn on
        // the other side; a single-value page narrows it to 16.
        QCOMPARE(form.Chart->Margins(), QMargins(60, 120, 60, 20));
        // Only axis 0 is visible on the all-lines page, while axes 1 and 2 are placed on the
        // opposite side of the chart.
        QVERIFY(form.Chart->CustomAxes[0].Axis->visible());
        QVERIFY(!form.Chart->CustomAxes[1].Axis->visible());
        QVERIFY(form.Chart->CustomAxes[1].OtherSide && form.Chart->CustomAxes[2].OtherSide);
        // Twelve series are four channels times three values, indexed as value * 4 + channel; for
        // example, series 9 is channel 1's capacity line.
        QCOMPARE(form.Chart->Series.size(), 12u);
        for (const std::unique_ptr<TChartSeries> &series : form.Chart->Series)
            QVERIFY(series->Active());
        QCOMPARE(form.Reception->Rows.size(), 4u);
        // The default page holds 150 samples (10 minutes at 15 samples per minute), so the time
        // axis starts at 1..150.
        QCOMPARE(form.Chart->TimeAxis()->range(), QCPRange(1, 150));

        // The page commands follow "全部曲线" in the chart menu and on the chart toolbar.
        const QStringList menu = ActionTexts(form.mnuChart->actions());
        // mid() keeps everything from the first page command onwards, so the comparison holds only
        // if the four page commands end the chart menu.
        QCOMPARE(menu.mid(menu.indexOf("全部曲线")), QStringList({"全部曲线", "电压", "电流", "容量"}));
        QCOMPARE(ActionTexts(form.tbxtlbrView->actions()), QStringList({"全部曲线", "电压", "电流", "容量"}));
        QCOMPARE(form.tbxtlbrView->actions()[3]->toolTip(), QStringLiteral("显示容量曲线"));
        // Shift+F3 opens the current page; the shortcut test shows that Shift+F4 reaches the same
        // page.
        QCOMPARE(form.Pages->FindPageAction(vtCurrent)->shortcut(), QKeySequence("Shift+F3"));
        // Temperature has no page and no page action, and PageOfToken falls back to 0, the
        // all-lines page.
        QVERIFY(!form.Pages->FindPageAction(vtTemperature));
        QCOMPARE(form.Pages->PageOfToken(vtCapacity), 3);
        QCOMPARE(form.Pages->PageOfToken(vtTemperature), 0);
        QCOMPARE(ActionTexts(form.mnuFile->actions()).first(), QStringLiteral("打开(&O)..."));
    }

    void FitsTheWorkAreaAndLimitsTheTabs()
    {
        TMainFixture f;
        TfrmMain &form = *f.Form;
        ShowActive(form);
        // The tab bar's limits follow the area's width: 1024 and 256 for a 1280-wide area, and 800
        // and 200 for a 1005-wide one.
        form.FitToWorkArea(QRect(0, 0, 1280, 984));
        QCOMPARE(form.frameGeometry().width(), 1280);
        QCOMPARE(form.tsTabPage->maximumWidth(), 1024);
        QCOMPARE(form.tsTabPage->minimumWidth(), 256);
        // A fixed border: the window cannot be resized by the user.
        QCOMPARE(form.minimumSize(), form.maximumSize());
        // A second, narrower area checks that the tab limits are recomputed on each call rather
        // than kept from the first fit.
        form.FitToWorkArea(QRect(0, 0, 1005, 700));
        QCOMPARE(form.tsTabPage->maximumWidth(), 800);
        QCOMPARE(form.tsTabPage->minimumWidth(), 200);
        QVERIFY(!(form.windowFlags() & Qt::WindowMaximizeButtonHint));
        QCOMPARE(form.font().pixelSize(), 12);
        // A page switch snaps a moved window back onto the work area.
        form.move(form.pos() + QPoint(50, 40));
        form.tsTabPage->setCurrentIndex(2);
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(form.frameGeometry().topLeft(), area.topLeft());
    }

    void PageShortcutsSwitchPages()
    {
        TMainFixture f;
        TfrmMain &form = *f.Form;
        ShowActive(form);
        struct TCase {
            Qt::Key Key;
            int Tab;
        };
        // Each case is a Shift+F-key and the page it must select. F4 lands on page 2 like F3, and
        // the last case reaches page 2 again starting from page 0.
        for (TCase c : {TCase{Qt::Key_F2, 1}, TCase{Qt::Key_F3, 2}, TCase{Qt::Key_F4, 2}, TCase{Qt::Key_F5, 3},
                        TCase{Qt::Key_F1, 0}, TCase{Qt::Key_F3, 2}}) {
            QTest::keyClick(&form, c.Key, Qt::ShiftModifier);
            QCOMPARE(form.tsTabPage->currentIndex(), c.Tab);
            // On the all-lines page its own command is checked; any other page checks the action
            // of its token, AxisValueTokens[Tab - 1].
            if (c.Tab == 0) {
                QVERIFY(form.actShowAllLine->isChecked());
                QCOMPARE(form.Chart->Margins().right(), 60);
            } else {
                QVERIFY(
                    form.Pages->FindPageAction(form.Reception->AxisValueTokens[std::size_t(c.Tab - 1)])->isChecked());
                QCOMPARE(form.Chart->Margins().right(), 16);
                QCOMPARE(form.Pages->CurrentAxisIndex(), c.Tab - 1);
                // A single-value page shows only its own axis: on tab 2, axis 1 is visible and
                // axes 0 and 2 are hidden.
                for (int axis = 0; axis < 3; ++axis)
                    QCOMPARE(form.Chart->CustomAxes[std::size_t(axis)].Axis->visible(), axis == c.Tab - 1);
            }
            // A series is active on the all-lines page, or when n / 4 names the page's axis; tab 2
            // therefore keeps series 4..7 active.
            for (std::size_t n = 0; n < 12; ++n)
                QCOMPARE(form.Chart->Series[n]->Active(), c.Tab == 0 || int(n / 4) == c.Tab - 1);
        }
        // The capacity page shows only the bars.
        QTest::keyClick(&form, Qt::Key_F5, Qt::ShiftModifier);
        QVERIFY(form.Chart->Series[8]->Active() && !form.Chart->Series[0]->Active());
    }

    // The selected page tab is white like the chart, so its caption stays dark also on a dark
    // desktop; the other tabs follow the desktop's palette.
    void SelectedTabReadsOnADarkDesktop()
    {
        // The dark palette sets light text on dark buttons and windows, so a tab that followed the
        // palette would draw its caption in this light colour.
        const QColor light(230, 230, 140);
        const QPalette kept = QApplication::palette();
        QPalette dark = kept;
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
            dark.setColor(role, light);
        dark.setColor(QPalette::Button, QColor(50, 50, 50));
        dark.setColor(QPalette::Window, QColor(40, 40, 40));
        QApplication::setPalette(dark);
        {
            TMainFixture f;
            ShowActive(*f.Form);
            QTabBar *tabs = f.Form->tsTabPage;
            // The grab is in device pixels while tabRect is logical, so the count lambda scales
            // each rectangle by the image's device pixel ratio before scanning it.
            const QImage image = tabs->grab().toImage().convertToFormat(QImage::Format_RGB32);
            const qreal ratio = image.devicePixelRatio();
            const auto count = [&](const QRect &Rect, auto Accept) {
                int n = 0;
                const QRect pixels(Rect.topLeft() * ratio, Rect.size() * ratio);
                for (int y = pixels.top(); y <= pixels.bottom(); ++y)
                    for (int x = pixels.left(); x <= pixels.right(); ++x)
                        n += Accept(QColor(image.pixel(x, y))) ? 1 : 0;
                return n;
            };
            // Dark text means a grey level below 80. Light text means red and blue each within 30
            // of the palette's light colour; green is not compared.
            const auto darkText = [](const QColor &C) { return qGray(C.rgb()) < 80; };
            const auto lightText = [&](const QColor &C) {
                return std::abs(C.red() - light.red()) < 30 && std::abs(C.blue() - light.blue()) < 30;
            };
            // More than 20 dark pixels and no light ones in tab 0 show that the selected caption
            // ignores the dark palette. More than 20 light pixels in tab 1 show that the
            // unselected tab follows it.
            QVERIFY2(count(tabs->tabRect(0), darkText) > 20, "the selected tab's caption is dark on white");
            QCOMPARE(count(tabs->tabRect(0), lightText), 0);
            QVERIFY2(count(tabs->tabRect(1), lightText) > 20, "an unselected tab follows the palette");
        }
        // The palette is restored only after the inner scope has destroyed the fixture, so that no
        // later test starts with the dark palette.
        QApplication::setPalette(kept);
    }

    void UncheckedRowsHideTheirLinesOnEveryPage()
    {
        TMainFixture f;
        TfrmMain &form = *f.Form;
        // Unchecking row 1 on page 2 hides only channel 1's current line (Series(1, 1)); channel
        // 0's line on that page stays visible.
        form.tsTabPage->setCurrentIndex(2);
        form.Reception->Rows[1].Checked = false;
        form.Pages->vstChannelInfoChecked(1);
        QVERIFY(!f.Series(1, 1).Active());
        QVERIFY(f.Series(1, 0).Active());
        // Back on the all-lines page, channel 1 is hidden for all three values while channel 2
        // stays shown. The uncheck therefore holds across page switches, not only on the page
        // where it was made.
        form.tsTabPage->setCurrentIndex(0);
        QVERIFY(!f.Series(0, 1).Active() && !f.Series(1, 1).Active() && !f.Series(2, 1).Active());
        QVERIFY(f.Series(0, 2).Active());
        form.Reception->Rows[1].Checked = true;
        form.Pages->vstChannelInfoChecked(1);
        QVERIFY(f.Series(0, 1).Active() && f.Series(1, 1).Active() && f.Series(2, 1).Active());
        // A port open rebuilds the series active per the page on show.
        form.tsTabPage->setCurrentIndex(1);
        f.OpenIn(fmSingle);
        for (std::size_t n = 0; n < 12; ++n)
            QCOMPARE(form.Chart->Series[n]->Active(), n < 4);
    }

    void StartsWithDefaultsOnAGarbledSettingsFile()
    {
        {
            // Text, wrong types, numbers past 32 bits and pens no dialog would offer.
            QSettings ini(TemporaryConfigFile(), QSettings::IniFormat);
            // The values are written through QSettings with the same key paths the window reads,
            // so each value arrives there in the type written here.
            ini.setValue("Software/Korvane/AxisRange/Axis_0_Min", "abc");
            ini.setValue("Software/Korvane/AxisRange/Axis_0_Max", QStringList({"1", "2"}));
            ini.setValue("Software/Korvane/AxisRange/Axis_1_Max", "99999999999999");
            ini.setValue("Software/Korvane/AxisRange/Axis_2_Min", QByteArray("\x01\x02", 2));
            ini.setValue("Software/Korvane/LinePen/Line_0_Color", "red");
            ini.setValue("Software/Korvane/LinePen/Line_0_Width", 2000000000);
            ini.setValue("Software/Korvane/LinePen/Line_1_Width", -5);
            ini.setValue("Software/Korvane/LinePen/Line_2_Width", 0);
            ini.setValue("Software/Korvane/PageWidth", "ten");
            ini.setValue("Software/Korvane/MinToTray", QVariantMap({{"a", 1}}));
            ini.setValue("Software/Korvane/OpenedList/0", "COM3");
            ini.setValue("Software/Korvane/OpenedList/1", 70000);
            ini.sync();
            // sync() and a NoError status make sure the garbled file is really on disk before the
            // window reads it.
            QCOMPARE(ini.status(), QSettings::NoError);
        }
        {
            TMainFixture f;
            TfrmMain &form = *f.Form;
            ShowActive(form);
            // The unreadable voltage ends fall back to 1.0..1.8, and the current axis keeps
            // 0..1600 despite the 14-digit maximum.
            QCOMPARE(form.Chart->CustomAxes[0].Axis->range(), QCPRange(1.0, 1.8));
            QCOMPARE(form.Chart->CustomAxes[1].Axis->range(), QCPRange(0, 1600));
            QCOMPARE(form.Chart->CustomAxes[2].Axis->range().lower, 0.0);
            QCOMPARE(form.Chart->Series[0]->Color(), QColor(255, 0, 0));
            // Pen widths of 2000000000, -5 and 0 all end up as width 1.
            for (std::size_t n : {0u, 1u, 2u})
                QCOMPARE(form.Chart->Series[n]->PenWidth(), 1);
            // "ten" as the page width gives 150 samples, the same as the 10-minute default.
            QCOMPARE(form.Pages->PageSamples, 150u);
            QVERIFY(!form.TrayActive());
            // A recent-port list whose second entry is a number yields no recent ports at all, not
            // even the readable first entry.
            QVERIFY(form.RecentPortItems().isEmpty());
            // The window paints and records as usual.
            f.OpenIn(fmSingle);
            f.FeedStep(1400, 500, 1, 10);
            QVERIFY(!form.grab().isNull());
            QCOMPARE(form.Chart->Series[0]->PointCount(), 1);
            // A port is open, so closing asks the quit question; the answerer confirms it so that
            // close() succeeds.
            TBoxAnswerer answerer(QMessageBox::Ok);
            QVERIFY(form.close());
        }
        // The garbled file is removed so that the tests after this one do not read it.
        QFile::remove(TemporaryConfigFile());
    }

    void QuitQuestionGuardsAnOpenPort()
    {
        TMainFixture f;
        TfrmMain &form = *f.Form;
        ShowActive(form);
        f.OpenIn(fmSingle);
        f.FeedStep(1400, 500, 3, 100);
        // After the open, the caption names the port.
        QCOMPARE(form.windowTitle(), QStringLiteral("Korvane 联机应用程序 - COM1"));
        {
            // Answering Cancel keeps the window open. The question is asked exactly once, with a
            // question icon, Cancel as the default button and the version text in its wording.
            TBoxAnswerer answerer(QMessageBox::Cancel);
            QVERIFY(!form.close());
            QCOMPARE(answerer.Count(), 1);
            QCOMPARE(answerer.Texts[0], QStringLiteral("确定要退出 Korvane 联机应用程序 %1 吗 ?").arg(AppVersionText));
            QCOMPARE(answerer.Icons[0], QMessageBox::Question);
            QCOMPARE(answerer.Defaults[0], QMessageBox::Cancel);
        }
        // A refused quit leaves everything running: the window stays shown, the link stays open
        // and enabled, and the recorded lines are kept.
        QVERIFY(form.isVisible());
        QCOMPARE(form.Charger->LinkState(), lsOpen);
        QVERIFY(form.Charger->Enabled());
        QCOMPARE(form.Reception->ExportLines.Count(), 5u);
        {
            // Answering Ok closes the window, and the port is closed along with it.
            TBoxAnswerer answerer(QMessageBox::Ok);
            QVERIFY(form.close());
        }
        QVERIFY(!form.isVisible());
        QVERIFY(!f.Port->Open());
        // The close handler was detached: the caption still names the port.
        QCOMPARE(form.windowTitle(), QStringLiteral("Korvane 联机应用程序 - COM1"));
        QVERIFY(AppVersionText.startsWith(QStringLiteral("2.0.0 (Build ")));
    }

    // The quit question ends the program's event loop whichever way it was asked, also while
    // the window is hidden in the tray, and it is asked once.
    void QuitEndsTheProgramOnce_data()
    {
        QTest::addColumn<bool>("InTray");
        QTest::newRow("exit from the tray menu, window hidden") << true;
        QTest::newRow("close box of the shown window") << false;
    }

    void QuitEndsTheProgramOnce()
    {
        QFETCH(bool, InTray);
        TMainFixture f;
        TfrmMain &form = *f.Form;
        ShowActive(form);
        f.OpenIn(fmSingle);
        if (InTray) {
            form.SetTrayActive(true);
            form.hide();
        }
        TBoxAnswerer answerer(QMessageBox::Ok);
        // Posting the quit through a zero timer makes it run inside QApplication::exec below; the
        // last action of the tray menu is the exit command.
        if (InTray)
            QTimer::singleShot(0, form.TBXpmTrayIcon->actions().constLast(), &QAction::trigger);
        else
            QTimer::singleShot(0, &form, &QWidget::close);
        // A loop that never ends is ended from here, and reads as a failure; gone with the row,
        // so that it cannot end a later test's dialog.
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        guard.start(10000);
        // exec() returning 0 means the quit path itself ended the event loop, with code 0.
        QCOMPARE(QApplication::exec(), 0);
        // Only one question is asked, even on the tray path where the window is already hidden.
        QCOMPARE(answerer.Count(), 1);
        QVERIFY(!form.isVisible());
        QVERIFY(!f.Port->Open());
    }

    void MinimizeNamesThePortInTheTrayTip()
    {
        TMainFixture f;
        TfrmMain &form = *f.Form;
        ShowActive(form);
        f.OpenIn(fmSingle);
        form.SetTrayActive(true);
        form.showMinimized();
        QTRY_VERIFY(form.isMinimized());
        // While minimised to the tray, the tray tip carries the same port-naming caption as the
        // window.
        QCOMPARE(form.Tray->ToolTip(), QStringLiteral("Korvane 联机应用程序 - COM1"));
        // Without a notification area the window stays on the task bar.
        if (!QSystemTrayIcon::isSystemTrayAvailable())
            QVERIFY(form.isVisible());
        // Showing the window again restores it from minimised and hides the tray icon.
        form.actShowMainWindow->trigger();
        QVERIFY(form.isVisible() && !form.isMinimized());
        QVERIFY(!form.Tray->IsVisible());
    }

    // Notices above the chart stay until dismissed; one key holds one notice.
    void NoticesStayAboveTheChartUntilDismissed_data()
    {
        QTest::addColumn<QString>("Dismiss");
        QTest::newRow("close button") << QStringLiteral("close");
        QTest::newRow("action button") << QStringLiteral("action");
    }

    void NoticesStayAboveTheChartUntilDismissed()
    {
        QFETCH(QString, Dismiss);
        TMainFixture f;
        TfrmMain &form = *f.Form;
        form.show();
        QVERIFY(!form.Notices->isVisible());
        int acted = 0;
        // Showing a notice under key "a" a second time replaces its text and keeps its place,
        // first in the list.
        form.Notices->ShowNotice(QStringLiteral("a"), QStringLiteral("first"));
        form.Notices->ShowNotice(QStringLiteral("b"), QStringLiteral("second"), QStringLiteral("go"), [&] { ++acted; });
        form.Notices->ShowNotice(QStringLiteral("a"), QStringLiteral("first again"));
        QCOMPARE(form.Notices->Texts(), (QStringList{QStringLiteral("first again"), QStringLiteral("second")}));
        QTRY_VERIFY(form.Notices->isVisible());
        // The notice bar lies wholly above the chart's top edge.
        QVERIFY(form.Notices->geometry().bottom() < form.Chart->geometry().top());

        // Other notices stay when one goes, by its close button or by its action, which acts.
        QWidget *second = nullptr;
        for (QLabel *label : form.Notices->findChildren<QLabel *>())
            if (label->text() == QLatin1String("second"))
                second = label->parentWidget();
        QVERIFY(second);
        const bool close = Dismiss == QLatin1String("close");
        // Within a notice row, the close button is a QToolButton and the action button is a
        // QPushButton.
        QAbstractButton *button = close ? static_cast<QAbstractButton *>(second->findChild<QToolButton *>())
                                        : second->findChild<QPushButton *>();
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        // Only the action button runs the callback, and it runs it once; either button removes
        // only its own notice.
        QCOMPARE(acted, close ? 0 : 1);
        QCOMPARE(form.Notices->Texts(), QStringList{QStringLiteral("first again")});
        QVERIFY(form.Notices->isVisible());
        // Dismissing the last notice by its key hides the whole bar.
        form.Notices->Dismiss(QStringLiteral("a"));
        QVERIFY(!form.Notices->isVisible());
    }

    void LiveChargerFillsTheChart()
    {
        constexpr int SimCom = 203;
        // The simulator is started with its COM number, and the test waits for it to report that
        // number before the window opens the port.
        TSimProcess sim({"--com", QString::number(SimCom), "--fast", "--quiet", "--seed", "5"});
        QCOMPARE(sim.WaitForLine("com "), QString::number(SimCom));
        TfrmMain form;
        ShowActive(form);
        form.Charger->ComNumber = SimCom;
        form.Charger->Open();
        form.Charger->SetEnabled(true);
        QCOMPARE(form.Charger->LinkState(), lsOpen);
        // The test waits up to 20 seconds for 40 points on series 0, since the data arrives in
        // real time from the simulator.
        QTRY_VERIFY_WITH_TIMEOUT(form.Chart->Series[0]->PointCount() >= 40, 20000);
        QVERIFY(form.Reception->ExportLines.Count() > 100);
        // The first exported line is the CSV header, and the recorded lines follow it.
        QCOMPARE(form.Reception->ExportLines.LineText(0), QStringLiteral("Idx,#,V,mA,C,min,mAh"));
        // No point lies past the charger's sample count.
        QVERIFY(form.Chart->Series[0]->MaxX() <= form.Charger->SampleCount());
        // When the environment variable is set, the filled chart is saved as an image to that
        // path.
        const QString shot = qEnvironmentVariable("KORVANE_SCREENSHOT");
        if (!shot.isEmpty())
            form.grab().save(shot);
        // The port is open, so the quit question is answered with Ok.
        TBoxAnswerer answerer(QMessageBox::Ok);
        QVERIFY(form.close());
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
