// The options dialog opened from the real main window: what it shows on opening, the range
// edits' bounds, live preview on the chart and the data box, the colour picker, the page
// width, Cancel keeping what was applied, and OK storing what the chart shows.
#include "MainFixture.h"
#include "remote/LiveKey.h"
#include "remote/NetworkModule.h"
#include "settings/ChartSettings.h"
#include "settings/ColorPicker.h"
#include "settings/Option.h"
#include "settings/Registry.h"
#include "settings/SettingsKeys.h"
#include "shell/AppModule.h"
#include "shell/MainAlerts.h"
#include "tests/support/BoxAnswerer.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/RecordingHttpServer.h"
#include "tests/support/StoredValues.h"
#include "tests/support/TempConfig.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace {

// Opens the options dialog with F8's command and runs Step on it; returns the dialog's result.
int WithOptions(TfrmMain &Form, std::function<void(TfrmOption *)> Step)
{
    // result stays -1 if the dialog never emits finished.
    int result = -1;
    // The step is registered before the trigger because the dialog runs modally inside trigger(),
    // which returns only after the dialog has closed; by then result holds its code.
    WhenModalUp<TfrmOption>([&result, Step](TfrmOption *Dialog) {
        QObject::connect(Dialog, &QDialog::finished, [&result](int Result) { result = Result; });
        Step(Dialog);
    });
    Form.actFileOption->trigger();
    return result;
}

// Collects the ranges of the custom axes in order, so that a whole set can be compared before and
// after the dialog.
QList<QCPRange> AxisRanges(TfrmMain &Form)
{
    QList<QCPRange> ranges;
    for (const TCustomAxis &axis : Form.Chart->CustomAxes)
        ranges << axis.Axis->range();
    return ranges;
}

void SelectAxis(TfrmOption *Dialog, int Index) { Dialog->cbbAxis->setCurrentIndex(Index); }

// The status line the live page's address answers with; empty when nothing listens.
QByteArray LiveStatus(quint16 Port, const QByteArray &Key)
{
    // Returns an empty line if no connection is made within 3 seconds, and also if no answer
    // arrives within another 3 seconds.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, Port);
    if (!socket.waitForConnected(3000))
        return {};
    // A bare request for /key/. Only the status line is read back and compared.
    socket.write("GET /" + Key + "/ HTTP/1.1\r\n\r\n");
    socket.waitForReadyRead(3000);
    return socket.readLine().trimmed();
}

// Listening on port 0 lets the system pick a free port. The probe closes it when it goes out of
// scope, so the port is free again for the test to use.
quint16 FreePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

class TestOptions : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, before any test function. It switches to the temporary configuration before the
    // modules are initialised.
    void initTestCase()
    {
        UseTemporaryConfig();
        InitializeModules();
    }

    // Runs before each test: the store accepts every key again, and the configuration is removed,
    // whether it exists as a directory or a file, along with its .bak copy, so each test starts
    // from defaults.
    void init()
    {
        TRegistry::DeniedKey.clear();
        QDir(TemporaryConfigFile()).removeRecursively();
        QFile::remove(TemporaryConfigFile());
        QFile::remove(TemporaryConfigFile() + QStringLiteral(".bak"));
    }

    void OpensOnTheAxesPageAndCancelLeavesTheChartAsItWas()
    {
        TMainFixture f;
        TfrmMain &form = *f.Form;
        const QList<QCPRange> before = AxisRanges(form);
        const QCPRange timeBefore = form.Chart->TimeAxis()->range();
        WithOptions(form, [&](TfrmOption *d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("选项"));
            // The dialog opens at a fixed size of 438 by 323, on the first of its five pages
            // (axes).
            QCOMPARE(d->size(), QSize(438, 323));
            QCOMPARE(d->lstItems->count(), 5);
            QCOMPARE(d->lstItems->item(2)->text(), QStringLiteral("杂项"));
            QCOMPARE(d->lstItems->item(3)->text(), QStringLiteral("通知"));
            QCOMPARE(d->lstItems->item(4)->text(), QStringLiteral("网页"));
            QCOMPARE(d->lstItems->currentRow(), 0);
            QCOMPARE(d->tbxlblTitle->text(), QStringLiteral("数轴"));
            QVERIFY(d->pnl1->isVisible());
            QVERIFY(!d->pnl2->isVisible());
            QVERIFY(!d->pnl3->isVisible() && !d->pnlAlerts->isVisible() && !d->pnlLivePage->isVisible());
            QCOMPARE(d->btnOk->text(), QStringLiteral("确定(&O)"));
            QCOMPARE(d->btnCancel->text(), QStringLiteral("取消(&C)"));
            QCOMPARE(d->lblMinValue->text(), QStringLiteral("最小值(&N):"));
            QCOMPARE(d->chkMinToTray->text(), QStringLiteral("最小化到系统托盘"));
            QCOMPARE(d->btnLineColor->MoreAction()->text(), QStringLiteral("更多..."));
            QCOMPARE(d->ImageList.size(), 5);
            for (const QIcon &icon : d->ImageList)
                QVERIFY(!icon.isNull());

            QCOMPARE(d->cbbAxis->count(), 3);
            QCOMPARE(d->cbbAxis->itemText(1), QStringLiteral("电流"));
            QCOMPARE(d->cbbAxis->currentIndex(), 0);
            // Voltage edits: the minimum's ceiling is the maximum less one step (1.8 - 0.1 = 1.7),
            // and the maximum's floor is the minimum plus one step (1.0 + 0.1 = 1.1); the
            // maximum's own ceiling is 2.495.
            QCOMPARE(d->edtMinValue->value(), 1.0);
            QCOMPARE(d->edtMaxValue->value(), 1.8);
            QCOMPARE(d->edtMinValue->suffix(), QStringLiteral(" V"));
            QCOMPARE(d->edtMinValue->decimals(), 3);
            QCOMPARE(d->edtMaxValue->singleStep(), 0.1);
            QCOMPARE(d->edtMinValue->maximum(), 1.7);
            QCOMPARE(d->edtMaxValue->minimum(), 1.1);
            QCOMPARE(d->edtMaxValue->maximum(), 2.495);

            QCOMPARE(d->cbbLine->count(), 12);
            QCOMPARE(d->cbbLine->currentIndex(), 0);
            QCOMPARE(d->cbbLine->itemText(0), QStringLiteral("通道 1 - 电压"));
            QCOMPARE(d->cbbLine->itemText(11), QStringLiteral("通道 4 - 容量"));
            QCOMPARE(d->btnLineColor->Color(), f.Series(0, 0).Color());
            QCOMPARE(d->edtPageWidth->value(), 10);
            QCOMPARE(d->edtPageWidth->suffix(), QStringLiteral(" min"));
            QVERIFY(!d->chkMinToTray->isChecked());

            // The current axis reaches above the edit's ceiling: the ceiling gives way and
            // the axis keeps its maximum.
            SelectAxis(d, 1);
            QCOMPARE(d->edtMaxValue->value(), 1600.0);
            QCOMPARE(d->edtMaxValue->maximum(), 1600.0);
            QCOMPARE(d->edtMinValue->suffix(), QStringLiteral(" mA"));
            QCOMPARE(d->edtMinValue->singleStep(), 50.0);
            QCOMPARE(form.Chart->CustomAxes[1].Axis->range(), QCPRange(0, 1600));
            // Switching to the misc page swaps the visible panel and the title.
            d->lstItems->setCurrentRow(2);
            QCOMPARE(d->tbxlblTitle->text(), QStringLiteral("杂项"));
            QVERIFY(d->pnl3->isVisible());
            QVERIFY(!d->pnl1->isVisible());
            d->btnCancel->click();
        });
        // After Cancel, with nothing edited, the axes, the time axis and the page width are as
        // before, and no configuration file has been written.
        QCOMPARE(AxisRanges(form), before);
        QCOMPARE(form.Chart->TimeAxis()->range(), timeBefore);
        QCOMPARE(form.Pages->PageSamples, 150u);
        QVERIFY(!QFile::exists(TemporaryConfigFile()));
    }

    void RangeEditsMoveTheAxisAndKeepItsSpan()
    {
        {
            // A stored capacity range narrower than an increment.
            TRegistry registry;
            QVERIFY(registry.OpenKey(SettingsKeys::AxisRange, true));
            QVERIFY(registry.WriteInteger(QStringLiteral("Axis_2_Max"), 50) && registry.CloseKey());
        }
        TMainFixture f;
        TfrmMain &form = *f.Form;
        WithOptions(form, [&](TfrmOption *d) {
            // Each edit moves the axis at once, without waiting for OK.
            d->edtMinValue->setValue(1.2);
            QCOMPARE(form.Chart->CustomAxes[0].Axis->range(), QCPRange(1.2, 1.8));
            d->edtMaxValue->setValue(2.0);
            QCOMPARE(form.Chart->CustomAxes[0].Axis->range(), QCPRange(1.2, 2.0));
            // Each edit stays one increment clear of the other's value.
            QCOMPARE(d->edtMaxValue->minimum(), 1.3);
            QCOMPARE(d->edtMinValue->maximum(), 1.9);
            // A minimum of 2.0 is clamped to 1.9, and a maximum of 1.9 to 2.0, so the span never
            // drops below one step.
            d->edtMinValue->setValue(2.0);
            QCOMPARE(form.Chart->CustomAxes[0].Axis->range(), QCPRange(1.9, 2.0));
            d->edtMaxValue->setValue(1.9);
            QCOMPARE(form.Chart->CustomAxes[0].Axis->range(), QCPRange(1.9, 2.0));
            d->edtMinValue->setValue(1.2);
            // 3.0 is clamped to the fixed ceiling of 2.495.
            d->edtMaxValue->setValue(3.0);
            QCOMPARE(d->edtMaxValue->value(), 2.495);

            SelectAxis(d, 1);
            d->edtMaxValue->setValue(1000);
            QCOMPARE(form.Chart->CustomAxes[1].Axis->range(), QCPRange(0, 1000));
            SelectAxis(d, 2);
            QCOMPARE(d->edtMaxValue->maximum(), 4400.0);
            QCOMPARE(d->edtMaxValue->suffix(), QStringLiteral(" mAh"));
            QCOMPARE(d->edtMaxValue->singleStep(), 100.0);
            // The narrow range keeps its ends and cannot narrow further.
            QCOMPARE(d->edtMinValue->value(), 0.0);
            QCOMPARE(d->edtMinValue->maximum(), 0.0);
            QCOMPARE(d->edtMaxValue->minimum(), 50.0);
            QCOMPARE(form.Chart->CustomAxes[2].Axis->range(), QCPRange(0, 50));
            SelectAxis(d, 1);
            // Once the current maximum is back at 1000, the ceiling returns to 1200, and the
            // minimum's ceiling is 1000 - 50 = 950.
            QCOMPARE(d->edtMaxValue->maximum(), 1200.0);
            QCOMPARE(d->edtMinValue->maximum(), 950.0);
            SelectAxis(d, 0);
            QCOMPARE(d->edtMaxValue->minimum(), 1.3);
            // Voltage is now 1.2..2.495, so the minimum's ceiling is 2.495 - 0.1 = 2.395.
            QCOMPARE(d->edtMinValue->maximum(), 2.395);
            QCOMPARE(d->edtMinValue->value(), 1.2);
            d->btnCancel->click();
        });
        // Cancel takes nothing back.
        QCOMPARE(form.Chart->CustomAxes[0].Axis->range(), QCPRange(1.2, 2.495));
    }

    void LinePenChangesShowAtOnceAndCancelKeepsThemUntilTheNextOpen()
    {
        TMainFixture f;
        TfrmMain &form = *f.Form;
        const QColor stored = f.Series(1, 0).Color();
        // The picked colour is palette entry 3, the same swatch the test clicks below.
        const QColor picked = TColorPickerButton::PaletteColors()[3];
        const QColor mixed(1, 2, 3);
        WithOptions(form, [&](TfrmOption *d) {
            d->cbbLine->setCurrentIndex(8);
            QVERIFY(!d->lblLineWidth->isEnabled());
            QVERIFY(!d->edtLineWidth->isEnabled());
            QCOMPARE(d->edtLineWidth->palette().color(QPalette::Base), d->palette().color(QPalette::Button));
            d->cbbLine->setCurrentIndex(4);
            QVERIFY(d->lblLineWidth->isEnabled());
            QVERIFY(d->edtLineWidth->isEnabled());
            QCOMPARE(d->edtLineWidth->palette().color(QPalette::Base), d->palette().color(QPalette::Base));
            QCOMPARE(d->btnLineColor->Color(), stored);

            // Width and colour reach the series, the colour box of channel 0's current value and
            // the colour button at once, before OK.
            d->edtLineWidth->setValue(3);
            QCOMPARE(f.Series(1, 0).PenWidth(), 3);
            d->btnLineColor->Swatches()[3]->click();
            QCOMPARE(f.Series(1, 0).Color(), picked);
            QCOMPARE(form.ColorBoxOf(0, int(vtCurrent)), std::optional<QColor>(picked));
            QCOMPARE(d->btnLineColor->Color(), picked);

            // "更多..." opens the full colour dialog.
            WhenModalUp<QColorDialog>([&](QColorDialog *Colors) {
                QCOMPARE(Colors->currentColor(), picked);
                Colors->setCurrentColor(mixed);
                Colors->accept();
            });
            d->btnLineColor->MoreAction()->trigger();
            QCOMPARE(f.Series(1, 0).Color(), mixed);
            QCOMPARE(d->cbbLine->itemIcon(4).pixmap(16, 16).toImage().pixelColor(7, 7), mixed);
            // A dismissed colour dialog changes nothing.
            WhenModalUp<QColorDialog>([](QColorDialog *Colors) {
                Colors->setCurrentColor(Qt::white);
                Colors->reject();
            });
            d->btnLineColor->MoreAction()->trigger();
            QCOMPARE(f.Series(1, 0).Color(), mixed);
            // Rejecting the options dialog keeps the previewed colour on the chart, but nothing is
            // stored.
            d->reject();
        });
        QCOMPARE(f.Series(1, 0).Color(), mixed);
        QVERIFY(!Stored(SettingsKeys::LinePen, QStringLiteral("Line_4_Color")));
        // The next open builds the series from the store again.
        f.OpenIn(fmSingle);
        QCOMPARE(f.Series(1, 0).Color(), stored);
        QCOMPARE(f.Series(1, 0).PenWidth(), 1);
    }

    void PageWidthNeedsARecognisedCharger()
    {
        TMainFixture f;
        TfrmMain &form = *f.Form;
        // With no charger open, the width edit has no effect: Cancel keeps edits, as the end of
        // this test shows, yet the page stays at 150 samples.
        WithOptions(form, [&](TfrmOption *d) {
            d->edtPageWidth->setValue(20);
            d->btnCancel->click();
        });
        QCOMPARE(form.Pages->PageSamples, 150u);

        f.OpenIn(fmSingle);
        // After 400 steps, the 150-sample page shows 250..400.
        for (int step = 0; step < 400; ++step)
            f.FeedStep(1400, 500, static_cast<std::uint16_t>(step / 15));
        QCOMPARE(form.Chart->TimeAxis()->range(), QCPRange(250, 400));
        WithOptions(form, [&](TfrmOption *d) {
            QCOMPARE(d->edtPageWidth->value(), 10);
            d->edtPageWidth->setValue(20);
            // 20 minutes at 15 samples per minute is 300 samples, so the chart at once shows
            // 100..400.
            QCOMPARE(form.Pages->PageSamples, 300u);
            // The chart shows the newest page at once.
            QCOMPARE(form.Chart->TimeAxis()->range(), QCPRange(100, 400));
            // The tray option also takes effect immediately.
            d->chkMinToTray->click();
            QVERIFY(form.TrayActive());
            d->btnCancel->click();
        });
        // Cancel keeps the applied width and tray setting but stores neither.
        QCOMPARE(form.Pages->PageSamples, 300u);
        QVERIFY(form.TrayActive());
        QVERIFY(!Stored(SettingsKeys::Root, QStringLiteral("PageWidth")));
    }

    // A file that does not parse whole is no write failure: everything lands, the file as it
    // was is kept beside it.
    void OkStoresWhatTheChartShows_data()
    {
        // The earlier file's bytes, expected back unchanged in the .bak copy; an empty row means
        // no file existed.
        QTest::addColumn<QByteArray>("earlier");
        QTest::newRow("no file") << QByteArray();
        QTest::newRow("unclosed section") << QByteArray("[Broken\nAxis_0_Min=1\n");
        QTest::newRow("stray line") << QByteArray("[Software]\nfoo\nKorvane\\PageWidth=30\n");
    }

    void OkStoresWhatTheChartShows()
    {
        QFETCH(QByteArray, earlier);
        if (!earlier.isEmpty())
            WriteTemporaryConfig(earlier);
        {
            TMainFixture f;
            // The answerer takes any message box, but the test expects none: a file that failed to
            // parse must not be reported.
            TBoxAnswerer boxes(QMessageBox::Ok);
            TfrmMain &form = *f.Form;
            const int result = WithOptions(form, [&](TfrmOption *d) {
                d->edtMinValue->setValue(1.234);
                d->cbbLine->setCurrentIndex(1);
                d->btnLineColor->Swatches()[0]->click();
                d->edtLineWidth->setValue(4);
                d->edtPageWidth->setValue(25);
                d->chkMinToTray->click();
                // The unattended options start on.
                QVERIFY(d->chkNotifyChargeDone->isChecked() && d->chkKeepAwake->isChecked() &&
                        d->chkReconnect->isChecked());
                d->chkKeepAwake->click();
                // Chinese until English is chosen; the choice waits for the next start.
                QCOMPARE(d->cbbLanguage->currentText(), QStringLiteral("简体中文"));
                d->cbbLanguage->setCurrentIndex(d->cbbLanguage->findText(QStringLiteral("English")));
                d->btnOk->click();
            });
            QCOMPARE(result, int(QDialog::Accepted));
            // Voltage is stored in thousandths, so 1.234 becomes 1234. The untouched current
            // maximum of 1600 is stored as well.
            QCOMPARE(Stored(SettingsKeys::AxisRange, QStringLiteral("Axis_0_Min")), 1234);
            QCOMPARE(Stored(SettingsKeys::AxisRange, QStringLiteral("Axis_1_Max")), 1600);
            // Swatch 0 is stored as 0 and reads back as black on the next run.
            QCOMPARE(Stored(SettingsKeys::LinePen, QStringLiteral("Line_1_Color")), 0);
            QCOMPARE(Stored(SettingsKeys::LinePen, QStringLiteral("Line_1_Width")), 4);
            QCOMPARE(Stored(SettingsKeys::LinePen, QStringLiteral("Line_0_Color")), qint32(DefaultLineColors[0]));
            QCOMPARE(Stored(SettingsKeys::LinePen, QStringLiteral("Line_11_Width")), 1);
            QCOMPARE(Stored(SettingsKeys::Root, QStringLiteral("PageWidth")), 25);
            QCOMPARE(Stored(SettingsKeys::Root, QStringLiteral("MinToTray")), 1);
            QCOMPARE(Stored(SettingsKeys::Root, QStringLiteral("KeepAwake")), 0);
            QCOMPARE(Stored(SettingsKeys::Root, QStringLiteral("Reconnect")), 1);
            QVERIFY(!form.Unattended().KeepAwake && form.Unattended().NotifyChargeDone);
            // English is stored, but the caption stays in Chinese until the next start.
            QCOMPARE(Stored(SettingsKeys::Root, QStringLiteral("Language")), int(TTextLanguage::tlEnglish));
            QCOMPARE(form.windowTitle(), QStringLiteral("Korvane 联机应用程序"));
            QCOMPARE(boxes.Count(), 0);
        }
        QFile copy(TemporaryConfigFile() + QStringLiteral(".bak"));
        // In the no-file row there is no copy to open, so the empty read matches the empty earlier
        // value.
        QCOMPARE(copy.open(QIODevice::ReadOnly) ? copy.readAll() : QByteArray(), earlier);
        // The next run starts with what was stored.
        TMainFixture f;
        QCOMPARE(f.Form->Chart->CustomAxes[0].Axis->range(), QCPRange(1.234, 1.8));
        QCOMPARE(f.Series(0, 1).Color(), QColor(0, 0, 0));
        QCOMPARE(f.Series(0, 1).PenWidth(), 4);
        // A stored page width of 25 minutes gives 25 * 15 = 375 samples.
        QCOMPARE(f.Form->Pages->PageSamples, 25u * 15u);
        QVERIFY(f.Form->TrayActive());
        QCOMPARE(f.Form->Unattended(), (TUnattendedOptions{true, false, true}));
        QCOMPARE(LoadTextLanguage(), TTextLanguage::tlEnglish);
    }

    // The alerts page: OK stores a valid address and the window uses it at once; an address
    // that is none is refused on OK and nothing is stored; the test button says what the
    // address answered and changes nothing.
    void AlertsPage_data()
    {
        // Columns: the address (with %1 for the server's base), the form index, the server's
        // answers, whether to press Test instead of OK, the expected message, whether it is
        // stored, and the expected request count.
        QTest::addColumn<QString>("Address");
        QTest::addColumn<int>("Form");
        QTest::addColumn<QList<int>>("Answers");
        QTest::addColumn<bool>("Test");
        QTest::addColumn<QString>("Said");
        QTest::addColumn<bool>("Stored");
        QTest::addColumn<int>("Requests");
        const QString invalid = QStringLiteral("提醒地址无效：地址须以 http:// 或 https:// 开头并含有主机名。");
        QTest::newRow("stored on OK") << "%1/hook/{channel}" << 2 << QList<int>{200} << false << "" << true << 0;
        QTest::newRow("refused on OK") << "ntfy.example/charger" << 0 << QList<int>{200} << false << invalid << false
                                       << 0;
        QTest::newRow("test answered") << "%1/t" << 0 << QList<int>{200} << true << "已送达：200 OK" << false << 1;
        QTest::newRow("test, server error")
            << "%1" << 1 << QList<int>{500} << true << "服务器回答 500 Internal Server Error" << false << 1;
        QTest::newRow("test, nothing listens") << "%1/t" << 0 << QList<int>{-1} << true << "连接被拒绝" << false << 0;
        QTest::newRow("test, no address") << "http://" << 0 << QList<int>{200} << true << invalid << false << 0;
    }

    void AlertsPage()
    {
        QFETCH(QString, Address);
        QFETCH(int, Form);
        QFETCH(QList<int>, Answers);
        QFETCH(bool, Test);
        QFETCH(QString, Said);
        QFETCH(bool, Stored);
        QFETCH(int, Requests);
        TRecordingHttpServer server(Answers);
        // Rows whose address has no %1 keep it as written, because QString::arg leaves such a
        // string unchanged.
        const QString address = Address.arg(server.Base());
        TMainFixture f;
        TBoxAnswerer boxes(QMessageBox::Ok);
        WithOptions(*f.Form, [&](TfrmOption *d) {
            d->lstItems->setCurrentRow(3);
            QVERIFY(d->pnlAlerts->isVisible());
            // Alerts start off, with the method combo disabled.
            QVERIFY(!d->chkAlerts->isChecked());
            QVERIFY(!d->cbbAlertMethod->isEnabled());
            d->chkAlerts->click();
            d->cbbAlertForm->setCurrentIndex(Form);
            // Only form index 2 enables the method combo.
            QCOMPARE(d->cbbAlertMethod->isEnabled(), Form == 2);
            d->cbbAlertMethod->setCurrentIndex(1);
            d->edtAlertAddress->setText(address);
            // The test button is disabled while its request runs; the check waits up to 15 seconds
            // for it to come back, then reads the result. Cancel then proves the test stored
            // nothing.
            if (Test) {
                d->btnAlertTest->click();
                QTRY_VERIFY_WITH_TIMEOUT(d->btnAlertTest->isEnabled(), 15000);
                QCOMPARE(d->lblAlertTestResult->text(), Said);
                QCOMPARE(server.Requests.size(), Requests);
                d->btnCancel->click();
                return;
            }
            // OK sends no request. An invalid address shows one box and leaves the dialog open on
            // the alerts page, which Cancel then closes.
            d->btnOk->click();
            QCOMPARE(server.Requests.size(), Requests);
            QCOMPARE(boxes.Texts, Said.isEmpty() ? QStringList() : QStringList{Said});
            if (d->isVisible()) {
                QCOMPARE(d->lstItems->currentRow(), 3);
                d->btnCancel->click();
            }
        });
        TRegistry registry;
        // The address is in the store only in the stored row.
        const bool opened = registry.OpenKeyReadOnly(SettingsKeys::Alerts);
        QCOMPARE(opened && registry.ReadString(QStringLiteral("Address")) == address, Stored);
        const TAlertOptions expected{true, TAlertForm::afTemplate, TAlertMethod::amJsonPost, address};
        // The window uses the stored options at once; when nothing is stored, its alerts stay off.
        QCOMPARE(f.Form->Alerts->Options() == expected, Stored);
        QVERIFY(Stored || !f.Form->Alerts->Options().Enabled);
        if (Stored) {
            // The next run starts with it.
            TMainFixture next;
            QVERIFY(next.Form->Alerts->Options() == expected);
        }
    }

    // Run by tst_options_without_network_module and tst_options_wrong_network_module, with
    // KORVANE_NETWORK_MODULE naming no file or a library that is no such module: the
    // live page and the alerts, stored as on, say at the start that the module cannot be
    // loaded, and so does the alerts' test; the options dialog still opens on both pages.
    void WithoutTheNetworkModule()
    {
        QString why;
        // The test is meaningful only when the module fails to load.
        if (NetworkModule(&why))
            QSKIP("the module loads here");
        const QString missing = QStringLiteral("无法加载网络模块：") + why;
        // The load failure's reason names the path from KORVANE_NETWORK_MODULE.
        QVERIFY(why.contains(qEnvironmentVariable("KORVANE_NETWORK_MODULE")));
        const quint16 port = FreePort();
        // Both the live page and the alerts are stored as on before the window starts, so its
        // start-up meets the missing module.
        QVERIFY(StoreLivePageOptions({true, port, NewLiveKey()}, nullptr));
        QVERIFY(StoreAlertOptions(
            {true, TAlertForm::afTopic, TAlertMethod::amGet, QStringLiteral("http://localhost/t")}, nullptr));
        TBoxAnswerer boxes(QMessageBox::Ok);
        TMainFixture f;
        // At start, only the live page raises a box; the alerts report the failure in the first
        // status-bar panel's tooltip.
        QTRY_COMPARE(boxes.Texts, QStringList{QStringLiteral("无法在端口 %1 上提供网页。\n").arg(port) + missing});
        QVERIFY(f.Form->StatusBarPanels->Panels[0]->toolTip().contains(missing));
        WithOptions(*f.Form, [&](TfrmOption *d) {
            d->lstItems->setCurrentRow(4);
            // Without the module, the address still shows with its port, but the code image stays
            // empty.
            QVERIFY(d->txtLivePageAddress->text().startsWith(QStringLiteral("http://127.0.0.1:%1/").arg(port)));
            QVERIFY(d->imgLivePageCode->pixmap().isNull());
            d->lstItems->setCurrentRow(3);
            d->btnAlertTest->click();
            QTRY_VERIFY(d->btnAlertTest->isEnabled());
            QCOMPARE(d->lblAlertTestResult->text(), QStringLiteral("网络错误：") + missing);
            // Switching alerts off and pressing OK removes the module failure from the tooltip.
            d->chkAlerts->click();
            d->btnOk->click();
        });
        QVERIFY(!f.Form->StatusBarPanels->Panels[0]->toolTip().contains(missing));
    }

    // Off until switched on; OK starts or stops listening at once, with the key shown, and the
    // next start listens again. A port taken by another program is said.
    void LivePageFollowsItsSwitch()
    {
        // The port is chosen free, and the key comes from the dialog, so that LiveStatus can probe
        // the page from outside.
        const quint16 port = FreePort();
        QByteArray key;
        {
            TMainFixture f;
            TBoxAnswerer boxes(QMessageBox::Ok);
            WithOptions(*f.Form, [&](TfrmOption *d) {
                d->lstItems->setCurrentRow(4);
                QVERIFY(d->pnlLivePage->isVisible() && !d->chkLivePage->isChecked());
                // A new key is 32 characters long and differs from the one shown on opening.
                const QString first = d->edtLivePageKey->text();
                d->btnNewLiveKey->click();
                key = d->edtLivePageKey->text().toLatin1();
                QVERIFY(key.size() == 32 && key != first.toLatin1());
                d->edtLivePagePort->setValue(port);
                QVERIFY(d->txtLivePageAddress->text().endsWith(QStringLiteral(":%1/%2/").arg(port).arg(key)));
                QVERIFY(!d->imgLivePageCode->pixmap().isNull());
                // Before OK nothing listens on the port, so the status is empty.
                QCOMPARE(LiveStatus(port, key), QByteArray());
                d->chkLivePage->click();
                d->btnOk->click();
            });
            // After OK the page answers at once; the port is stored, and no box is shown.
            QTRY_COMPARE(LiveStatus(port, key), QByteArray("HTTP/1.1 200 OK"));
            QCOMPARE(Stored(SettingsKeys::LivePage, QStringLiteral("Port")), port);
            QCOMPARE(boxes.Count(), 0);
        }
        {
            TMainFixture f;
            // The next start listens again without the dialog. Unticking the switch and pressing
            // OK stops the listening.
            QTRY_COMPARE(LiveStatus(port, key), QByteArray("HTTP/1.1 200 OK"));
            WithOptions(*f.Form, [&](TfrmOption *d) {
                QCOMPARE(d->edtLivePageKey->text().toLatin1(), key);
                d->chkLivePage->click();
                d->btnOk->click();
            });
            QTRY_COMPARE(LiveStatus(port, key), QByteArray());
        }
        // The stored switch is now off, so the click turns it on. The port is held by another
        // server, and OK reports that the page cannot be served on it.
        QTcpServer taken;
        QVERIFY(taken.listen(QHostAddress::Any, port));
        TMainFixture f;
        TBoxAnswerer boxes(QMessageBox::Ok);
        WithOptions(*f.Form, [&](TfrmOption *d) {
            d->chkLivePage->click();
            d->btnOk->click();
        });
        QTRY_COMPARE(boxes.Count(), 1);
        QVERIFY(boxes.Texts[0].startsWith(QStringLiteral("无法在端口 %1 上提供网页。\n").arg(port)));
    }

    void OkClosesAlsoWhenTheStoreRefuses()
    {
        TMainFixture f;
        // The store refuses the axis-range key, so saving on OK fails.
        TRegistry::DeniedKey = SettingsKeys::AxisRange;
        TBoxAnswerer answerer(QMessageBox::Ok);
        QWidget *owner = nullptr;
        // The box's parent is recorded while it is shown, so the test can check that the options
        // dialog owns it.
        answerer.WhileShown = [&owner] { owner = QApplication::activeModalWidget()->parentWidget(); };
        QWidget *shown = nullptr;
        const int result = WithOptions(*f.Form, [&](TfrmOption *d) {
            shown = d;
            d->btnOk->click();
        });
        // The dialog still closes as accepted, after one failure box shown over it.
        QCOMPARE(result, int(QDialog::Accepted));
        QCOMPARE(answerer.Count(), 1);
        QCOMPARE(answerer.Texts[0], QStringLiteral("保存选项失败。请检查是否有注册表读写权限。"));
        QVERIFY(owner != nullptr);
        QCOMPARE(owner, shown);
        // Neither the line pens nor the page width reach the store after the refusal.
        QVERIFY(!Stored(SettingsKeys::LinePen, QStringLiteral("Line_0_Color")));
        QVERIFY(!Stored(SettingsKeys::Root, QStringLiteral("PageWidth")));
    }
};

// QTEST_MAIN makes the file its own test program, with TestOptions' slots run in declaration
// order.
QTEST_MAIN(TestOptions)
#include "tst_options.moc"
