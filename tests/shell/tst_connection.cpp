// Opening, replacing and closing the connection, receiving on and off, and the recent
// ports kept from one run to the next, through the real main window.
#include "MainFixture.h"
#include "display/KRVChart.h"
#include "settings/Registry.h"
#include "settings/SettingsKeys.h"
#include "shell/AppModule.h"
#include "tests/support/BoxAnswerer.h"
#include "tests/support/SimProcess.h"
#include "tests/support/TempConfig.h"

#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace {

// Reads the recent-ports menu as text, writing separators as "-" so that the clear item's position
// is checked too.
QStringList RecentTexts(TfrmMain &Form)
{
    QStringList texts;
    for (QAction *item : Form.mnuReopen->actions())
        texts << (item->isSeparator() ? QStringLiteral("-") : item->text());
    return texts;
}

// Maps each stored position to its port number. An unreadable integer becomes -1, and a key that
// cannot be opened gives an empty map, as after clearing.
std::map<QString, qint32> StoredList()
{
    std::map<QString, qint32> values;
    TRegistry registry;
    if (!registry.OpenKeyReadOnly(SettingsKeys::OpenedList))
        return values;
    for (const QString &name : registry.GetValueNames())
        values[name] = registry.ReadInteger(name).value_or(-1);
    return values;
}

QByteArray ReadAll(const QString &Path)
{
    QFile file(Path);
    // A file that cannot be opened reads as an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Opens through the same entry point the port dialog uses. Only the third field of the selection
// carries the port number.
void Open(TMainFixture &F, std::uint16_t Port) { F.Form->OpenFromPortSelection({1, 1, Port}); }

} // namespace

class TestConnection : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        UseTemporaryConfig();
        InitializeModules();
    }

    // Each test starts with no configuration file, so no recent list is carried over from an
    // earlier test.
    void init() { QFile::remove(TemporaryConfigFile()); }

    void RecentPortsKeepTheirOrderAcrossRuns()
    {
        {
            TMainFixture f;
            QCOMPARE(RecentTexts(*f.Form), QStringList({"-", "清空列表(&C)"}));
            // Opening 5, 3 and 5 moves COM5 back to the top rather than adding it twice, leaving
            // COM5, COM3.
            for (std::uint16_t port : {5, 3, 5})
                Open(f, port);
            QCOMPARE(RecentTexts(*f.Form), QStringList({"COM5", "COM3", "-", "清空列表(&C)"}));
            // Stored as it changes, not only at a clean end: a crash keeps it.
            QCOMPARE(StoredList(), (std::map<QString, qint32>{{"0", 5}, {"1", 3}}));
        }
        QCOMPARE(StoredList(), (std::map<QString, qint32>{{"0", 5}, {"1", 3}}));
        {
            TMainFixture f;
            QCOMPARE(RecentTexts(*f.Form), QStringList({"COM5", "COM3", "-", "清空列表(&C)"}));
            // Opening 12 down to 1 leaves COM1 on top and COM12 twelfth. COM5 and COM3 are among
            // them and are only moved.
            for (std::uint16_t port = 12; port >= 1; --port)
                Open(f, port);
        }
        {
            TMainFixture f;
            QStringList expected;
            for (int port = 1; port <= 12; ++port)
                expected << QStringLiteral("COM%1").arg(port);
            QCOMPARE(RecentTexts(*f.Form).mid(0, 12), expected);
            // COM5 and COM3 were moved up, not added twice.
            QCOMPARE(f.Form->RecentPortItems().size(), 12);
        }
        // Position 10 holds COM11 because position 0 holds COM1 and each position counts up by
        // one.
        QCOMPARE(StoredList().at("10"), 11);

        // A long list, as years of use may leave it, goes back to the file in one rewrite.
        QByteArray text = "[Software]\n";
        for (int i = 0; i < 3000; ++i)
            text += "Korvane\\OpenedList\\" + QByteArray::number(i) + '=' + QByteArray::number(i + 1) + '\n';
        WriteTemporaryConfig(text);
        TConfigFileActivity activity;
        {
            TMainFixture f;
            QCOMPARE(f.Form->RecentPortItems().size(), 3000);
            // The new port goes to the top and pushes every entry down one place. The old port
            // 3000, which stood at position 2999, ends up at "3000".
            Open(f, 4000);
        }
        // Counts writes of the configuration file across the whole session, from loading the long
        // list to the window's end.
        QCOMPARE(activity.Rewrites(), 1);
        QCOMPARE(StoredList().size(), 3001u);
        QCOMPARE(StoredList().at("0"), 4000);
        QCOMPARE(StoredList().at("3000"), 3000);
    }

    void InvalidStoredPortsAreDropped()
    {
        {
            TRegistry registry;
            QVERIFY(registry.OpenKey(SettingsKeys::OpenedList, true));
            registry.WriteInteger("0", 0);
            // 70000 does not fit in a 16-bit port number. The string, 0 and -2 are dropped as
            // well.
            registry.WriteInteger("1", 70000);
            registry.WriteInteger("2", 7);
            registry.WriteString("3", "COM8");
            registry.WriteInteger("4", -2);
            // A port stored twice keeps its first, topmost place.
            registry.WriteInteger("5", 9);
            registry.WriteInteger("6", 7);
            registry.WriteInteger("11", 9);
        }
        {
            TMainFixture f;
            QCOMPARE(RecentTexts(*f.Form), QStringList({"COM7", "COM9", "-", "清空列表(&C)"}));
            Open(f, 9);
            QCOMPARE(RecentTexts(*f.Form), QStringList({"COM9", "COM7", "-", "清空列表(&C)"}));
        }
        // The list is written back in compact form, positions 0 and 1 only, with the invalid and
        // duplicate entries gone.
        QCOMPARE(StoredList(), (std::map<QString, qint32>{{"0", 9}, {"1", 7}}));
        {
            TMainFixture f;
            f.Form->actFileClearReopenList->trigger();
            QCOMPARE(RecentTexts(*f.Form), QStringList({"-", "清空列表(&C)"}));
        }
        // Clearing the list leaves nothing stored under the list's key.
        QVERIFY(StoredList().empty());
    }

    void HandWrittenListIsReadAndKept_data()
    {
        // Four ways of writing the same two-entry list, 4 then 6, in the configuration file.
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("own form") << QByteArray("[Software]\nKorvane\\OpenedList\\0=4\nKorvane\\OpenedList\\1=6\n");
        QTest::newRow("one section, slashes") << QByteArray("[Software/Korvane/OpenedList]\n0=4\n1=6\n");
        QTest::newRow("one section, backslashes")
            << QByteArray("[Software]\nKorvane\\PageWidth=10\n[Software\\Korvane\\OpenedList]\n0=4\n1=6\n");
        QTest::newRow("one section, escaped slashes") << QByteArray("[Software%2FKorvane%2FOpenedList]\n0=4\n1=6\n");
    }

    void HandWrittenListIsReadAndKept()
    {
        QFETCH(QByteArray, text);
        WriteTemporaryConfig(text);
        {
            TMainFixture f;
            QCOMPARE(RecentTexts(*f.Form), QStringList({"COM4", "COM6", "-", "清空列表(&C)"}));
        }
        // Kept as it was; an unchanged list is not written again.
        QCOMPARE(StoredList(), (std::map<QString, qint32>{{"0", 4}, {"1", 6}}));
        // The file's bytes are unchanged, so loading without a change writes nothing.
        QCOMPARE(ReadAll(TemporaryConfigFile()), text);
        {
            TMainFixture f;
            // Opening 6 reorders the list, and this forces a write.
            Open(f, 6);
        }
        QCOMPARE(StoredList(), (std::map<QString, qint32>{{"0", 6}, {"1", 4}}));
        // Written in the store's own form, which older builds find by asking the parent key
        // for its sub-keys; a copy keeps this reader from sharing the store's parse.
        const QString copy = TemporaryConfigFile() + QStringLiteral(".copy");
        QFile::remove(copy);
        QVERIFY(QFile::copy(TemporaryConfigFile(), copy));
        // QSettings reads the copy with its own parse, separate from the store's.
        QSettings older(copy, QSettings::IniFormat);
        older.beginGroup("Software/Korvane");
        QVERIFY(older.childGroups().contains("OpenedList"));
        QCOMPARE(older.value("OpenedList/1").toInt(), 4);
    }

    void ReopeningTheOpenPortAsksFirst()
    {
        TMainFixture f;
        f.OpenIn(fmSingle);
        Open(f, 4);
        // A frame is fed so that the reopen below can be shown to reset the received samples.
        f.Feed(MakeFrame(0, 1400, 500));
        const int opens = f.Port->OpenCount;
        QAction *item = f.Form->RecentPortItems().value(0);
        QVERIFY(item && item->text() == QStringLiteral("COM4"));
        {
            TBoxAnswerer answerer(QMessageBox::Cancel);
            // The question about the port that is already open is answered Cancel, so no new open
            // happens and the link stays open.
            item->trigger();
            QCOMPARE(answerer.Count(), 1);
            QCOMPARE(answerer.Texts[0],
                     QStringLiteral("连接到 COM4 的充电器已经打开，需要打开其他的充电器吗？\r\rKorvane "
                                    "联机应用程序 一次只能连接到一个充电器。"));
        }
        QCOMPARE(f.Port->OpenCount, opens);
        QCOMPARE(f.Link().LinkState(), lsOpen);
        {
            TBoxAnswerer answerer(QMessageBox::Ok);
            // Ok goes on and reopens COM4. This counts one more open and starts again with no
            // samples.
            item->trigger();
        }
        QCOMPARE(f.Port->OpenCount, opens + 1);
        QCOMPARE(f.Form->windowTitle(), QStringLiteral("Korvane 联机应用程序 - COM4"));
        QCOMPARE(f.Link().SampleCount(), 0u);
    }

    void FailedOpenShowsTheNumberAndStillPromotes()
    {
        TMainFixture f;
        f.OpenIn(fmSingle);
        f.FeedStep(1400, 500);
        QCOMPARE(f.Series(0, 0).PointCount(), 1);
        const std::size_t lines = f.Session().ExportLines.Count();
        // Every open after this fails with the given text until Failure is cleared.
        f.Port->Failure = QStringLiteral("absent");
        f.Port->FailureReason.Fault = ofNotFound;
        {
            TBoxAnswerer answerer(QMessageBox::Ok);
            Open(f, 9);
            QCOMPARE(answerer.Count(), 1);
            QCOMPARE(answerer.Texts[0], QStringLiteral("端口打开失败。请确认端口: COM9 没有被占用。\n"
                                                       "原因：找不到设备 memory，它可能已被拔出。"));
        }
        // The failed port is still promoted to the top of the recent list.
        QCOMPARE(RecentTexts(*f.Form).first(), QStringLiteral("COM9"));
        QCOMPARE(f.Form->windowTitle(), QStringLiteral("Korvane 联机应用程序"));
        QVERIFY(!f.Form->actFileClose->isEnabled());
        QVERIFY(!f.Form->actFileEnabled->isEnabled());
        // A failed attempt from the dialog leaves the recording as it was.
        QCOMPARE(f.Form->Chart->Series.size(), 12u);
        QCOMPARE(f.Series(0, 0).PointCount(), 1);
        QCOMPARE(f.Session().ExportLines.Count(), lines);
        QCOMPARE(FindChannelRow(f.Session().Rows, 0)->Voltage, 1400);

        // Each kind of refusal names its reason on a second line.
        const struct {
            TOpenFailure Reason;
            QString Line;
        } reasons[] = {
            {{ofNotFound, QString(), QString(), QString()}, QStringLiteral("原因：系统中没有与 COM9 对应的设备。")},
            {{ofAccessDenied, QStringLiteral("/dev/ttyUSB0"), QStringLiteral("uucp"), QString()},
             QStringLiteral(
                 "原因：没有打开 /dev/ttyUSB0 的权限。在 Linux 上，用户须属于 uucp 组，加入后重新登录才生效。")},
            {{ofAccessDenied, QStringLiteral("/dev/ttyS0"), QString(), QString()},
             QStringLiteral(
                 "原因：没有打开 /dev/ttyS0 的权限。在 Linux 上，用户须属于 dialout 组，加入后重新登录才生效。")},
            {{ofBusy, QStringLiteral("/dev/ttyACM0"), QString(), QString()},
             QStringLiteral("原因：/dev/ttyACM0 正被其他程序使用。")},
            {{ofOther, QStringLiteral("/dev/ttyS1"), QString(), QString()},
             QStringLiteral("原因：打开 /dev/ttyS1 时系统报告：absent")},
        };
        for (const auto &reason : reasons) {
            f.Port->FailureReason = reason.Reason;
            TBoxAnswerer answerer(QMessageBox::Ok);
            Open(f, 9);
            // Only the text from the second line onward is compared, so each reason's line is
            // checked apart from the fixed first line.
            QCOMPARE(answerer.Texts.value(0).section(QLatin1Char('\n'), 1), reason.Line);
        }

        f.Port->Failure.clear();
        f.OpenIn(fmSingle);
        QCOMPARE(f.Form->Chart->Series.size(), 12u);
        // A successful open starts the curves again from no points.
        QCOMPARE(f.Series(0, 0).PointCount(), 0);
        f.FeedStep(1400, 500);
        // A failed reopen from the list keeps the curves recorded before.
        f.Port->Failure = QStringLiteral("absent");
        {
            TBoxAnswerer answerer(QMessageBox::Ok);
            f.Form->RecentPortItems().value(0)->trigger();
            // Two boxes are answered on this path, against one for the dialog path above.
            QCOMPARE(answerer.Count(), 2);
        }
        QCOMPARE(f.Form->Chart->Series.size(), 12u);
        QVERIFY(f.Series(0, 0).PointCount() > 0);
    }

    void ReceiveStopAndClose()
    {
        TMainFixture f;
        {
            TBoxAnswerer answerer(QMessageBox::Ok);
            // With nothing open, closing asks no question.
            f.Form->actFileCloseExecute();
            QCOMPARE(answerer.Count(), 0);
        }
        f.OpenIn(fmSingle);
        QVERIFY(f.Form->actFileEnabled->isChecked());
        f.Form->actFileDisabled->trigger();
        QVERIFY(!f.Link().Enabled());
        QCOMPARE(f.Link().LinkState(), lsOpen);
        QVERIFY(f.Form->actFileClose->isEnabled() && f.Form->actFileEnabled->isEnabled());
        QVERIFY(f.Form->actFileDisabled->isChecked() && !f.Form->actFileEnabled->isChecked());
        // While receiving is switched off, a frame adds no export line.
        f.Feed(MakeFrame(0, 1400, 500));
        QCOMPARE(f.Session().ExportLines.Count(), 0u);
        f.Form->actFileEnabled->trigger();
        QVERIFY(f.Link().Enabled());
        // Once receiving is on again, the same frame adds two export lines.
        f.Feed(MakeFrame(0, 1400, 500));
        QCOMPARE(f.Session().ExportLines.Count(), 2u);
        QCOMPARE(f.Form->StatusBarPanels->Panels[1]->ImageIndex(), 24);

        {
            TBoxAnswerer answerer(QMessageBox::Cancel);
            f.Form->actFileClose->trigger();
            // Cancel keeps the port open. The question names the port the fixture opened.
            QCOMPARE(answerer.Texts.value(0), QStringLiteral("确定要关闭端口: COM1 吗 ?"));
        }
        QCOMPARE(f.Link().LinkState(), lsOpen);
        {
            TBoxAnswerer answerer(QMessageBox::Ok);
            f.Form->actFileClose->trigger();
        }
        QCOMPARE(f.Link().LinkState(), lsClosed);
        QCOMPARE(f.Form->windowTitle(), QStringLiteral("Korvane 联机应用程序"));
        QCOMPARE(ApplicationTitle(), QStringLiteral("Korvane 联机应用程序"));
        QVERIFY(!f.Form->actFileClose->isEnabled() && !f.Form->actFileEnabled->isEnabled() &&
                !f.Form->actFileDisabled->isEnabled());
        // What was recorded stays until the next open.
        QCOMPARE(f.Session().ExportLines.Count(), 2u);
        // After closing, channel 0 is back to idle while its recorded lines remain.
        QCOMPARE(f.Link().Channels().Items(0).State, csIdle);
    }

    void OpensTheSimulatedChargerThroughThePortDialog()
    {
        constexpr int SimCom = 204;
        // Starts the simulator on port number 204 in fast, quiet mode with a fixed seed, so its
        // data repeat from run to run.
        TSimProcess sim({"--com", QString::number(SimCom), "--fast", "--quiet", "--seed", "9"});
        // Waits until the simulator reports the port it serves, and checks that it is the one
        // asked for.
        QCOMPARE(sim.WaitForLine("com "), QString::number(SimCom));
        TfrmMain form;
        form.show();
        bool chosen = false;
        // The open command blocks inside the modal port dialog, so a timer firing every 20 ms
        // finds the dialog and chooses the port from within it.
        QTimer picker;
        picker.setInterval(20);
        connect(&picker, &QTimer::timeout, this, [&] {
            QWidget *dialog = QApplication::activeModalWidget();
            // Returns until the port dialog is the active modal widget. The chosen flag keeps a
            // second tick from clicking again.
            if (!dialog || dialog->objectName() != QStringLiteral("frmPort") || chosen)
                return;
            auto *list = dialog->findChild<QTreeWidget *>(QStringLiteral("vstPortList"));
            const QList<QTreeWidgetItem *> found =
                list->findItems(QStringLiteral("COM%1").arg(SimCom), Qt::MatchExactly);
            // The port may not be listed yet, so the next tick tries again.
            if (found.isEmpty())
                return;
            chosen = true;
            found[0]->setCheckState(0, Qt::Checked);
            dialog->findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
        });
        picker.start();
        form.actFileOpen->trigger();
        QVERIFY(chosen);
        QCOMPARE(form.windowTitle(), QStringLiteral("Korvane 联机应用程序 - COM%1").arg(SimCom));
        QCOMPARE(RecentTexts(form).first(), QStringLiteral("COM%1").arg(SimCom));
        // Waits up to 20 seconds for 20 points from the simulator on the first series.
        QTRY_VERIFY_WITH_TIMEOUT(form.Chart->Series[0]->PointCount() >= 20, 20000);
        QVERIFY(form.Reception->ExportLines.Count() > 40);
        // Answers the closing question, so close() returns true and the window really closes.
        TBoxAnswerer answerer(QMessageBox::Ok);
        QVERIFY(form.close());
    }
};

QTEST_MAIN(TestConnection)
#include "tst_connection.moc"
