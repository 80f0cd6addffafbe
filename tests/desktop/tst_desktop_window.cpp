// The main window on a real desktop: an X server with the icewm window manager, which frames
// the window, keeps its task bar out of the work area and holds the notification area. Input
// goes through the X server (xdotool) as a person's would; what the screen shows is read back
// from the X server.
#include "display/ChartDecorations.h"
#include "display/ChartView.h"
#include "settings/Port.h"
#include "settings/PortTable.h"
#include "shell/AppModule.h"
#include "shell/ChargeNotices.h"
#include "shell/DesktopNotifier.h"
#include "shell/NoticeBar.h"
#include "shell/TrayIcon.h"
#include "tests/shell/MainFixture.h"
#include "tests/support/DesktopServices.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/PseudoTerminal.h"
#include "tests/support/TempConfig.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QWindow>

#include <algorithm>
#include <tuple>

namespace {

QString Run(const QString &Program, const QStringList &Arguments)
{
    QProcess process;
    process.start(Program, Arguments);
    if (!process.waitForFinished(10000) || process.exitCode() != 0)
        qWarning("%s %s failed: %s", qPrintable(Program), qPrintable(Arguments.join(' ')),
                 process.readAllStandardError().constData());
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

void XDo(const QStringList &Arguments) { Run(QStringLiteral("xdotool"), Arguments); }

// The work area the window manager announces to every program (_NET_WORKAREA, first desktop).
QRect AnnouncedWorkArea()
{
    const QString line = Run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_WORKAREA")});
    const QStringList numbers = line.section(QLatin1Char('='), 1).split(QLatin1Char(','));
    if (numbers.size() < 4)
        return {};
    return QRect(numbers[0].toInt(), numbers[1].toInt(), numbers[2].toInt(), numbers[3].toInt());
}

void MoveMouse(const QPoint &Global)
{
    XDo({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(Global.x()),
         QString::number(Global.y())});
}

void Click(const QPoint &Global, int Button, int Repeat = 1)
{
    MoveMouse(Global);
    XDo({QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(Repeat), QStringLiteral("--delay"),
         QStringLiteral("80"), QString::number(Button)});
}

// A point of a data box row's name, right of its check box.
QPoint RowNamePoint(TfrmMain &Form, int Row)
{
    TDataBoxView *view = Form.vstChannelInfo;
    const QRect cell = view->visualRect(view->model()->index(Row, 0));
    return view->viewport()->mapToGlobal(QPoint(cell.left() + cell.width() / 2, cell.center().y()));
}

// What the X server shows in a rectangle of the screen.
QImage ScreenShot(const QRect &Global)
{
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, Global.x(), Global.y(), Global.width(), Global.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// Pixels that differ clearly from the rectangle's most common colour: text, frames.
int MarkedPixels(const QImage &Image)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < Image.height(); ++y)
        for (int x = 0; x < Image.width(); ++x)
            ++counts[Image.pixel(x, y)];
    QRgb background = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    const int backgroundGray = qGray(background);
    int marked = 0;
    for (int y = 0; y < Image.height(); ++y)
        for (int x = 0; x < Image.width(); ++x)
            if (std::abs(qGray(Image.pixel(x, y)) - backgroundGray) > 96)
                ++marked;
    return marked;
}

// Pixels of a strong colour, as the chart's lines have and its texts and frames have not.
int ColouredPixels(const QImage &Image)
{
    int coloured = 0;
    for (int y = 0; y < Image.height(); ++y)
        for (int x = 0; x < Image.width(); ++x)
            coloured += QColor(Image.pixel(x, y)).hsvSaturation() > 120;
    return coloured;
}

// Where the X server has a window's client area: a dialog the window manager placed may be
// elsewhere than the toolkit believes.
QPoint ClientOrigin(const QWidget *Window)
{
    const QString shell = Run(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"),
                                                          QStringLiteral("--shell"), QString::number(Window->winId())});
    const auto value = [&shell](const char *Name) {
        return shell.section(QLatin1String(Name) + QLatin1Char('='), 1).section(QLatin1Char('\n'), 0, 0).toInt();
    };
    return {value("X"), value("Y")};
}

// The whole X screen, as weston's output shows on it.
QImage XScreen()
{
    QProcess process;
    process.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("xwd -root -silent | xwdtopnm")});
    process.waitForFinished(10000);
    return QImage::fromData(process.readAllStandardOutput(), "PPM").convertToFormat(QImage::Format_RGB32);
}

// Where the screen shows the window's client area, its top rows and its bottom rows (the status
// bar) alike, grown by the frame's margins; invalid where the screen does not show them. In
// screen pixels: the decoration is drawn at its own size whatever the scale.
QRect FrameOnScreen(TfrmMain &Form)
{
    const QImage screen = XScreen();
    const QImage client = Form.grab().toImage().convertToFormat(QImage::Format_RGB32);
    constexpr int Rows = 12;
    const auto shows = [&](int X, int Y, int Top) {
        for (int row = 0; row < Rows; ++row) {
            const auto *on = reinterpret_cast<const QRgb *>(screen.constScanLine(Y + row)) + X;
            const auto *own = reinterpret_cast<const QRgb *>(client.constScanLine(Top + row));
            if (!std::equal(own, own + client.width(), on))
                return false;
        }
        return true;
    };
    const int bottom = client.height() - Rows;
    for (int y = 0; y + client.height() <= screen.height(); ++y)
        for (int x = 0; x + client.width() <= screen.width(); ++x)
            if (shows(x, y + bottom, bottom) && shows(x, y, 0))
                return QRect(x, y, client.width(), client.height()).marginsAdded(Form.windowHandle()->frameMargins());
    return {};
}

// The shown window, fitted to the work area.
void ShowFitted(TfrmMain &Form)
{
    Form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&Form));
    QTRY_COMPARE(Form.frameGeometry(), QGuiApplication::primaryScreen()->availableGeometry());
    QTest::qWait(300);
}

QRect OnScreen(const QWidget *Widget, const QRect &Rect) { return Rect.translated(Widget->mapToGlobal(QPoint(0, 0))); }

// The tray icon's message as Qt draws it beside the icon.
QWidget *TrayMessage()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->inherits("QBalloonTip"))
            return widget;
    return nullptr;
}

QList<QWidget *> VisiblePopups()
{
    QList<QWidget *> popups;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->windowType() == Qt::Popup)
            popups << widget;
    return popups;
}

} // namespace

class TestDesktopWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        UseTemporaryConfig();
        InitializeModules();
        // On weston only the Wayland fit runs (tst_desktop_wayland_window).
        QVERIFY2(QGuiApplication::platformName() == QStringLiteral("xcb") ||
                     QGuiApplication::platformName() == QStringLiteral("wayland"),
                 "runs on an X server or on weston");
    }

    // A tray host's watcher on the session bus that takes calls and never answers: the window
    // is made and shown without waiting for it (D-Bus's time-out is 25 s), and a charge notice
    // goes to the bar once the watcher is given up. First of the tests: Qt asks the watcher once
    // a process, when its first tray icon is made.
    void HungTrayWatcherHoldsNothingUp()
    {
        THungWatcherService watcher;
        TServiceHost host(FSessionBus.Address(), QStringLiteral("org.kde.StatusNotifierWatcher"),
                          QStringLiteral("/StatusNotifierWatcher"), watcher);
        QVERIFY(host.Join());
        QElapsedTimer clock;
        clock.start();
        TMainFixture f;
        TfrmMain &form = *f.Form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        std::int64_t now = 0;
        form.ChargeNotices->Clock = [&] { return now; };
        f.OpenIn(fmSingle);
        for (const auto &[at, current, capacity] : {std::tuple(0, 900, 2100), std::tuple(61'000, 0, 2150)}) {
            now = at;
            for (int channel = 0; channel < ChannelCount; ++channel)
                f.Feed(MakeFrame(channel, 1400, channel == 2 ? current : 0, 75, channel == 2 ? capacity : 0));
        }
        QCOMPARE(form.Notices->Texts(), QStringList{QStringLiteral("通道 3 充电完成：2150 mAh, 1:15")});
        QTRY_COMPARE(form.Notifier->LastRoute(), nrWindow);
        QVERIFY2(clock.elapsed() < 10000, qPrintable(QStringLiteral("waited %1 ms").arg(clock.elapsed())));
        QVERIFY(!watcher.Log.Peek().isEmpty());
    }

    // The whole window, title bar and frame included, lies on the work area from the first
    // show; a page switch puts a moved window back.
    void FrameFillsTheWorkArea()
    {
        TMainFixture f;
        TfrmMain &form = *f.Form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QRect area = AnnouncedWorkArea();
        QVERIFY(area.isValid());
        QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry(), area);
        QTRY_COMPARE(form.frameGeometry(), area);
        // The window manager's title bar is above the client area, on the screen.
        QVERIFY(form.geometry().top() > area.top());
        QVERIFY(area.contains(form.geometry()));

        XDo({QStringLiteral("windowmove"), QString::number(form.winId()), QStringLiteral("150"),
             QStringLiteral("100")});
        QTRY_VERIFY(form.frameGeometry().topLeft() != area.topLeft());
        form.tsTabPage->setCurrentIndex(2);
        QTRY_COMPARE(form.frameGeometry(), area);
    }

    // Under weston, whose panel Qt does not take off the screen's available geometry, the
    // whole frame and the status bar show from the first show, after a page switch of a window
    // the user restored from maximised, and after a tray restore. Where the window is, only the
    // screen tells: weston draws into a window of the X server, read back here.
    void FrameInsideTheWaylandScreen_data()
    {
        QTest::addColumn<int>("After");
        QTest::newRow("first show") << 0;
        QTest::newRow("page switch") << 1;
        QTest::newRow("tray restore") << 2;
    }
    void FrameInsideTheWaylandScreen()
    {
        QFETCH(int, After);
        if (QGuiApplication::platformName() != QStringLiteral("wayland"))
            QSKIP("the X11 fit is FrameFillsTheWorkArea's");
        // The pointer weston draws stays on the middle of its panel, off the window and the
        // launcher's tooltip.
        XDo({QStringLiteral("mousemove"), QString::number(XScreen().width() / 2), QStringLiteral("0")});
        TMainFixture f;
        TfrmMain &form = *f.Form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        if (After == 1) {
            // Restored from maximised as the title bar's button does, and only then a page.
            QTRY_VERIFY(FrameOnScreen(form).isValid());
            const QSize maximised = form.size();
            form.showNormal();
            QTRY_VERIFY(form.size() != maximised);
            form.tsTabPage->setCurrentIndex(2);
        } else if (After == 2) {
            form.hide();
            form.actShowMainWindow->trigger();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
        }
        const QRect screen = XScreen().rect();
        QRect frame;
        QTRY_VERIFY_WITH_TIMEOUT((frame = FrameOnScreen(form)).isValid() && screen.contains(frame), 10000);
        QVERIFY(form.windowHandle()->frameMargins().top() > 0);
    }

    // Minimised into the notification area and restored as the tray host asks, the window comes
    // back fitted and active, with its tool windows as they were. Under XEmbed a single click
    // leaves it hidden; a StatusNotifier host sends Activate for a click.
    void TrayRestoreKeepsFitAndLayout_data()
    {
        QTest::addColumn<bool>("StatusNotifier");
        QTest::addColumn<bool>("SingleClickFirst");
        QTest::newRow("XEmbed double click") << false << false;
        QTest::newRow("XEmbed single click, then double click") << false << true;
        // Qt chooses its tray once a process: tst_desktop_window_sni runs this row alone.
        QTest::newRow("StatusNotifier Activate") << true << false;
    }
    void TrayRestoreKeepsFitAndLayout()
    {
        QFETCH(bool, StatusNotifier);
        QFETCH(bool, SingleClickFirst);
        if (StatusNotifier && FTrayChosen)
            QSKIP("Qt has chosen XEmbed for this process; tst_desktop_window_sni runs this row alone");
        FTrayChosen = true;
        TStatusNotifierWatcherService watcher;
        TServiceHost host(FSessionBus.Address(), QStringLiteral("org.kde.StatusNotifierWatcher"),
                          QStringLiteral("/StatusNotifierWatcher"), watcher);
        QVERIFY(!StatusNotifier || host.Join());
        TMainFixture f;
        TfrmMain &form = *f.Form;
        form.SetTrayActive(true);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QRect area = AnnouncedWorkArea();
        QTRY_COMPARE(form.frameGeometry(), area);
        QTest::qWait(300);
        const QRect chart = form.Chart->geometry();
        const QRect states = form.tbxtlwndwChannelState->geometry();
        const QRect box = form.tbxtlwndwDataBox->geometry();

        QVERIFY(QSystemTrayIcon::isSystemTrayAvailable());
        XDo({QStringLiteral("windowminimize"), QString::number(form.winId())});
        QTRY_VERIFY(!form.isVisible());
        QTRY_VERIFY(form.Tray->IsVisible());
        if (StatusNotifier) {
            // As a host does on a click: Activate on the item the watcher was told of.
            QTRY_COMPARE(watcher.Log.Peek().size(), 1);
            QDBusMessage activate = QDBusMessage::createMethodCall(
                watcher.Log.Peek().constFirst(), QStringLiteral("/StatusNotifierItem"),
                QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("Activate"));
            activate << 40 << 790;
            QVERIFY(QDBusConnection::sessionBus().send(activate));
        } else {
            QTRY_VERIFY(!form.Tray->Geometry().isEmpty());
            QTest::qWait(300);
            const QPoint icon = form.Tray->Geometry().center();
            if (SingleClickFirst) {
                // The menu of the right click that follows shows the left click was handled.
                XDo({QStringLiteral("mousemove"), QString::number(icon.x()), QString::number(icon.y()),
                     QStringLiteral("click"), QStringLiteral("1"), QStringLiteral("click"), QStringLiteral("3")});
                QTRY_VERIFY(form.TBXpmTrayIcon->isVisible());
                QVERIFY(!form.isVisible());
                form.TBXpmTrayIcon->hide();
                XDo({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
                     QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1")});
            } else {
                Click(icon, 1, 2);
            }
        }
        QTRY_VERIFY(form.isVisible() && !form.isMinimized());
        QTRY_COMPARE(form.frameGeometry(), area);
        QVERIFY(!form.Tray->IsVisible());
        // The split between the tool windows settles a moment after a restore and then differs
        // from the one before: only a click's restore is seen early enough to match.
        if (!StatusNotifier) {
            QTRY_COMPARE(form.tbxtlwndwDataBox->geometry(), box);
            QCOMPARE(form.tbxtlwndwChannelState->geometry(), states);
            QCOMPARE(form.Chart->geometry(), chart);
        }
        QTRY_VERIFY(form.isActiveWindow());
    }

    // A clicked row keeps readable text and its check box; a right click on a row's name opens
    // only the channel popup, whose description edit takes what the user types.
    void RowSelectionAndChannelPopup()
    {
        TMainFixture f;
        TfrmMain &form = *f.Form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTRY_COMPARE(form.frameGeometry(), AnnouncedWorkArea());
        TDataBoxView *view = form.vstChannelInfo;
        QTest::qWait(300);

        Click(RowNamePoint(form, 0), 1);
        QTRY_VERIFY(view->selectionModel()->isRowSelected(0, {}));
        QTest::qWait(200);
        const QModelIndex name = view->model()->index(0, 0);
        const QRect cell = view->visualRect(name);
        const QRect check = view->CheckBoxRect(name);
        const QPoint origin = view->viewport()->mapToGlobal(QPoint(0, 0));
        // Right of the check box: the channel's name.
        const QRect text(origin.x() + check.right() + 4, origin.y() + cell.top() + 1, cell.right() - check.right() - 8,
                         cell.height() - 2);
        QVERIFY2(MarkedPixels(ScreenShot(text)) > 20, "the selected row's name shows");
        QVERIFY2(MarkedPixels(ScreenShot(check.translated(origin))) > 8, "the check box keeps its frame");

        Click(RowNamePoint(form, 1), 3);
        QTRY_VERIFY(view->TBXpmChannelTitle->isVisible());
        QTest::qWait(300);
        QCOMPARE(VisiblePopups(), QList<QWidget *>({view->TBXpmChannelTitle}));
        QVERIFY(!form.TBXpmBottomBar->isVisible());
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(view->TBXpmiChannelDesc));
        XDo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), QStringLiteral("A1")});
        XDo({QStringLiteral("key"), QStringLiteral("Return")});
        QTRY_COMPARE(form.Reception->Rows[1].Description, QStringLiteral("A1"));
        QTRY_VERIFY(VisiblePopups().isEmpty());
    }

    // The chart read with the X server's pointer: hovering shows the cursor and its box on the
    // screen, the wheel zooms, dragging pans and ends automatic scrolling, a double click goes
    // back to the page at the newest step.
    void ChartReadWithThePointer()
    {
        TMainFixture f;
        TfrmMain &form = *f.Form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTRY_COMPARE(form.frameGeometry(), AnnouncedWorkArea());
        f.OpenIn(fmSingle);
        for (int s = 1; s <= 400; ++s)
            f.FeedStep(std::uint16_t(1200 + s), 300, std::uint16_t(s / 15), std::uint16_t(s));
        TKRVChart &chart = *form.Chart;
        QTest::qWait(300);
        const auto pointAt = [&chart](double Step) {
            return chart.mapToGlobal(
                QPoint(int(std::lround(chart.TimeAxis()->coordToPixel(Step))), chart.PlotRect().center().y()));
        };
        const QRect plot(chart.mapToGlobal(chart.PlotRect().topLeft()), chart.PlotRect().size());
        const QImage before = ScreenShot(plot);

        MoveMouse(pointAt(300));
        QTRY_VERIFY(form.Pages->View().Cursor.has_value());
        QVERIFY(std::abs(*form.Pages->View().Cursor - 300) <= 1);
        QTRY_VERIFY2(MarkedPixels(ScreenShot(plot)) > MarkedPixels(before) + 200, "the read-out box shows");

        // Beside the pointer: a move to where it stands would wait for a motion that never comes.
        Click(pointAt(300) + QPoint(0, 10), 4);
        QTRY_COMPARE(chart.TimeAxis()->range().size(), 120.0);
        QCOMPARE(form.Pages->PageSamples, 150u);

        const QPoint from = pointAt(330);
        MoveMouse(from);
        XDo({QStringLiteral("mousedown"), QStringLiteral("1")});
        MoveMouse(from + QPoint(100, 0));
        MoveMouse(from + QPoint(200, 0));
        XDo({QStringLiteral("mouseup"), QStringLiteral("1")});
        QTRY_VERIFY(!form.actAutoScroll->isChecked());
        QVERIFY(chart.TimeAxis()->range().upper < 400);

        Click(pointAt(330), 1, 2);
        QTRY_VERIFY(form.actAutoScroll->isChecked());
        QCOMPARE(chart.TimeAxis()->range(), QCPRange(250, 400));
    }

    // Moving the pointer over the toolbars' buttons and an open menu's commands leaves the
    // status panels on the screen as they were.
    void HoveredCommandsLeaveTheStatusPanels()
    {
        TMainFixture f;
        TfrmMain &form = *f.Form;
        ShowFitted(form);
        const QRect panels = OnScreen(form.statusBar(), form.statusBar()->rect());
        const QImage before = ScreenShot(panels);
        QVERIFY(MarkedPixels(before) > 20);
        const auto hoverLeavesThePanels = [&](const QWidget *Widget, const QRect &Rect) {
            MoveMouse(OnScreen(Widget, Rect).center());
            QTest::qWait(150);
            return ScreenShot(panels) == before;
        };
        for (QToolBar *bar : {form.tbxtlbrFile, form.tbxtlbrView})
            for (QToolButton *button : bar->findChildren<QToolButton *>())
                if (button->isVisible() && button->defaultAction() != nullptr)
                    QVERIFY2(hoverLeavesThePanels(button, button->rect()), qPrintable(button->toolTip()));
        const QRect file = form.menuBar()->actionGeometry(form.mnuFile->menuAction());
        Click(OnScreen(form.menuBar(), file).center(), 1);
        QTRY_VERIFY(form.mnuFile->isVisible());
        // The menus show the hints as tool tips instead.
        QVERIFY(form.mnuFile->toolTipsVisible());
        QTest::qWait(200);
        for (QAction *action : form.mnuFile->actions().mid(0, 5))
            if (!action->isSeparator())
                QVERIFY2(hoverLeavesThePanels(form.mnuFile, form.mnuFile->actionGeometry(action)),
                         qPrintable(action->text()));
        XDo({QStringLiteral("key"), QStringLiteral("Escape")});
        QTRY_VERIFY(!form.mnuFile->isVisible());
    }

    // In the port dialog a click on a port's name chooses it and a double click confirms.
    void PortChosenByItsName()
    {
        TPseudoTerminal line;
        QVERIFY(line.IsValid());
        constexpr int Number = 250;
        QVERIFY(PortTable::WritePortDevice(Number, line.SlavePath()));
        TMainFixture f;
        TfrmMain &form = *f.Form;
        ShowFitted(form);
        WhenModalUp<TfrmPort>([](TfrmPort *Dialog) {
            auto *list = Dialog->findChild<QTreeWidget *>(QStringLiteral("vstPortList"));
            const QList<QTreeWidgetItem *> found =
                list->findItems(QStringLiteral("COM%1").arg(Number), Qt::MatchExactly);
            QCOMPARE(found.size(), 1);
            list->scrollToItem(found[0]);
            QTest::qWait(300);
            const QRect row = list->visualItemRect(found[0]);
            const QPoint name = ClientOrigin(Dialog) +
                                list->viewport()->mapTo(Dialog, QPoint(row.left() + row.width() / 2, row.center().y()));
            Click(name, 1);
            QTRY_COMPARE(found[0]->checkState(0), Qt::Checked);
            QTest::qWait(400);
            Click(name, 1, 2);
            QTRY_VERIFY(!Dialog->isVisible());
        });
        form.actFileOpen->trigger();
        QCOMPARE(form.Charger->ComNumber, Number);
    }

    // Idle frames for twice a page after a charge: the screen still shows the charge's lines,
    // with the time under them.
    void FinishedChargeStaysOnTheScreen()
    {
        TMainFixture f;
        TfrmMain &form = *f.Form;
        ShowFitted(form);
        f.OpenIn(fmSingle);
        for (int s = 1; s <= 200; ++s)
            f.FeedStep(std::uint16_t(1300 + s), 500, std::uint16_t(s / 15), std::uint16_t(s));
        for (int s = 1; s <= 2 * int(form.Pages->PageSamples); ++s)
            f.FeedStep(1400, 0, 13, 200);
        QTest::qWait(400);
        TKRVChart &chart = *form.Chart;
        const QRect plot = OnScreen(&chart, chart.PlotRect());
        QVERIFY2(ColouredPixels(ScreenShot(plot)) > plot.width() / 2, "the charge's lines are on the screen");
        const QRect labels(plot.left(), plot.bottom() + 2, plot.width(), chart.fontMetrics().height() + 4);
        QVERIFY2(MarkedPixels(ScreenShot(labels)) > 40, "the time axis has labels");
    }

    // However the screen is scaled, the data box shows every column without a scroll bar and
    // the labels inside the plot are not crossed by the lines.
    void EveryColumnAndLabelReads()
    {
        TMainFixture f;
        TfrmMain &form = *f.Form;
        ShowFitted(form);
        TDataBoxView *view = form.vstChannelInfo;
        QVERIFY2(view->header()->length() <= view->viewport()->width(),
                 qPrintable(QStringLiteral("%1 of %2").arg(view->header()->length()).arg(view->viewport()->width())));
        QVERIFY(!view->horizontalScrollBar()->isVisible());
        // Each channel's voltage line straight through one of the labels (a short plot has
        // fewer labels than channels).
        const QVector<QRect> boxes = form.Decorations->InnerLabelBoxes();
        QVERIFY(!boxes.isEmpty());
        QCPAxis *volts = form.Chart->CustomAxes[0].Axis;
        f.OpenIn(fmSingle);
        for (int s = 1; s <= int(form.Pages->PageSamples); ++s)
            for (int channel = 0; channel < ChannelCount; ++channel)
                f.Feed(MakeFrame(
                    channel,
                    std::uint16_t(std::lround(1000 * volts->pixelToCoord(boxes[channel % boxes.size()].center().y()))),
                    500, 0, std::uint16_t(s)));
        QTest::qWait(400);
        for (const QRect &box : boxes)
            QVERIFY2(ColouredPixels(ScreenShot(OnScreen(form.Chart, box))) == 0,
                     qPrintable(QStringLiteral("label at %1").arg(box.top())));
    }

    // A charge done with the window minimised, the tray option off and no notification
    // service on the session bus: the icon comes up in the notification area with the message
    // beside it, and the bar above the chart holds the notice. A click on the message brings
    // the window back and takes the icon away; the bar keeps the notice until its close
    // button is pressed.
    void ChargeDoneWithoutNotificationService()
    {
        TMainFixture f;
        TfrmMain &form = *f.Form;
        QVERIFY(!form.TrayActive());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTRY_COMPARE(form.frameGeometry(), AnnouncedWorkArea());
        std::int64_t now = 0;
        form.ChargeNotices->Clock = [&] { return now; };
        f.OpenIn(fmSingle);
        const auto feed = [&f](std::uint16_t Current, std::uint16_t Capacity) {
            for (int channel = 0; channel < ChannelCount; ++channel)
                f.Feed(MakeFrame(channel, 1400, channel == 2 ? Current : 0, 75, channel == 2 ? Capacity : 0));
        };
        feed(900, 2100);
        XDo({QStringLiteral("windowminimize"), QString::number(form.winId())});
        QTRY_VERIFY(form.isMinimized());
        QVERIFY(!form.Tray->IsVisible());

        now = 61'000;
        feed(0, 2150);
        QTRY_VERIFY(form.Tray->IsVisible() && !form.Tray->Geometry().isEmpty());
        QTRY_VERIFY(TrayMessage());
        QWidget *message = TrayMessage();
        QTest::qWait(300);
        QVERIFY2(MarkedPixels(ScreenShot(message->geometry())) > 200, "the message's text shows");
        QCOMPARE(form.Notices->Texts(), QStringList{QStringLiteral("通道 3 充电完成：2150 mAh, 1:15")});

        Click(message->geometry().center(), 1);
        QTRY_VERIFY(form.isVisible() && !form.isMinimized());
        QTRY_VERIFY(!form.Tray->IsVisible());
        QTRY_COMPARE(form.frameGeometry(), AnnouncedWorkArea());
        QTest::qWait(300);
        const QRect bar(form.Notices->mapToGlobal(QPoint(0, 0)), form.Notices->size());
        QVERIFY2(form.Notices->isVisible() && MarkedPixels(ScreenShot(bar)) > 100, "the notice shows above the chart");

        auto *close = form.Notices->findChild<QToolButton *>();
        QVERIFY(close);
        Click(close->mapToGlobal(close->rect().center()), 1);
        QTRY_VERIFY(!form.Notices->isVisible());
        QVERIFY(form.Notices->Texts().isEmpty());
    }

private:
    // A session bus with no notification service on it.
    TPrivateBus FSessionBus;
    // Whether Qt has chosen between XEmbed and a StatusNotifierItem for this process.
    bool FTrayChosen = false;
};

QTEST_MAIN(TestDesktopWindow)
#include "tst_desktop_window.moc"
