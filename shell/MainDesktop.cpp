// The main window on the desktop: fitting it to the work area with its frame, the tray, and
// the quit question that ends the program.
#include "Main.h"

#include "TrayIcon.h"
#include "recordings/Recorder.h"
#include "resources/Texts.h"
#include "settings/Constant.h"
#include "settings/TextFormat.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QTabBar>
#include <QTimer>
#include <QWindow>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// A window that is never exposed (started minimised) has no first frame: what waits for it
// comes this long after the show.
constexpr int FirstFrameLimitMs = 1000;

} // namespace

void TfrmMain::showEvent(QShowEvent *Event)
{
    QMainWindow::showEvent(Event);
    if (!FShownOnce) {
        FShownOnce = true;
        // The window manager's frame becomes known once the window is on screen.
        if (QWindow *window = windowHandle())
            window->installEventFilter(this);
        FormShow();
        QTimer::singleShot(FirstFrameLimitMs, this, [this] { FirstFrameShown(); });
    }
}

void TfrmMain::AfterFirstFrame(std::function<void()> Step)
{
    if (FFirstFrameShown)
        return Step();
    FAfterFirstFrame.push_back(std::move(Step));
}

void TfrmMain::FirstFrameShown()
{
    if (FFirstFrameShown)
        return;
    FFirstFrameShown = true;
    // The window manager's icon is drawn at several sizes, and nothing in the window shows it.
    setWindowIcon(Icon(0));
    OpenRecordings();
    for (const std::function<void()> &step : std::exchange(FAfterFirstFrame, {}))
        step();
}

void TfrmMain::FormShow()
{
    FitToWorkArea();
#if defined(__GLIBC__)
    // Hand the pages the program does not need back to the system.
    malloc_trim(0);
#endif
}

void TfrmMain::FitToWorkArea()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (screen)
        FitToWorkArea(screen->availableGeometry());
}

QMargins TfrmMain::FrameMargins() const
{
    if (const QWindow *window = windowHandle())
        return window->frameMargins();
    return {};
}

void TfrmMain::FitToWorkArea(const QRect &WorkArea)
{
    // The whole window, frame included, fills the work area: the client area is what the
    // window manager's frame leaves of it.
    const QMargins border = FrameMargins();
    const QRect inner = WorkArea.marginsRemoved(border);
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        FitOnWayland(inner.size());
    } else {
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        setGeometry(inner);
        // A fixed border: the user cannot resize the window.
        setFixedSize(inner.size());
    }
    FFittedArea = WorkArea;
    FFittedFrame = border;
    const int width = WorkArea.width();
    tsTabPage->setMaximumWidth((width / 10) * 8);
    tsTabPage->setMinimumWidth((width / 10) * 2);
}

void TfrmMain::FitOnWayland(const QSize &Inner)
{
    // A Wayland client cannot place itself, and Qt's available geometry there is the whole
    // output, the compositor's panels included: only the compositor knows its work area, and it
    // gives it to a maximised window, which the user cannot resize either. The size fitted to
    // the screen stays where the compositor does not maximise.
    if (isMaximized())
        return;
    // The compositor's size is taken whatever the layout's minimum: a larger one, as a large
    // scale gives, ends the connection. The window then shows what fits.
    layout()->setSizeConstraint(QLayout::SetNoConstraint);
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // Once shown, the window's size is the compositor's until it answers the request: a size of
    // our own against its last maximised one ends the connection.
    if (!windowHandle() || !windowHandle()->isExposed())
        resize(Inner);
    setWindowState(windowState() | Qt::WindowMaximized);
}

void TfrmMain::RefitIfFrameChanged()
{
    // A window manager frames the window only after it is shown (first show, restore from the
    // tray): the fit made before is done again with the real frame. A move by the user keeps
    // the frame and is left alone.
    if (FFittedArea.isValid() && isVisible() && FrameMargins() != FFittedFrame)
        FitToWorkArea(FFittedArea);
}

bool TfrmMain::event(QEvent *Event)
{
    // The status panels are always in view; no hint of a widget replaces them.
    if (Event->type() == QEvent::StatusTip)
        return true;
    return QMainWindow::event(Event);
}

bool TfrmMain::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == windowHandle() && Event->type() == QEvent::Expose) {
        RefitIfFrameChanged();
        // The window paints its first frame and hands it to the screen on this event.
        if (!FFirstFrameDue && windowHandle()->isExposed()) {
            FFirstFrameDue = true;
            QMetaObject::invokeMethod(this, &TfrmMain::FirstFrameShown, Qt::QueuedConnection);
        }
    }
    return QMainWindow::eventFilter(Watched, Event);
}

void TfrmMain::closeEvent(QCloseEvent *Event)
{
    if (!FSessionEnding && !FormCloseQuery()) {
        Event->ignore();
        return;
    }
    Event->accept();
    if (FSessionEnding)
        return EndProgram();
    CloseChargerForGood();
    // Closing a window hidden in the tray does not end the event loop by itself; the program
    // ends whichever menu asked, and the window's destroy steps run after the loop.
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}

bool TfrmMain::FormCloseQuery()
{
    const QString text = FormatText(LoadStr(TTextId::QuitQuestion), {LoadStr(TTextId::AppTitle), AppVersionText});
    return AskOkCancel(this, text, LoadStr(TTextId::AppTitle)) == IdOk;
}

void TfrmMain::CloseChargerForGood()
{
    // The close handler must not run against a window that is going away.
    Charger->OnClose = nullptr;
    Charger->Close();
}

void TfrmMain::EndProgram()
{
    FSessionEnding = true;
    CloseChargerForGood();
    // Every event loop ends, a dialog's too: the request to end is no question.
    QCoreApplication::exit(0);
}

void TfrmMain::CommitSessionData()
{
    SaveRecentPorts();
    if (Recorder)
        Recorder->Flush();
    FSessionEnding = true;
}

void TfrmMain::SetTrayActive(bool Active)
{
    FTrayActive = Active;
    if (!Active)
        Tray->Hide();
}

void TfrmMain::changeEvent(QEvent *Event)
{
    QMainWindow::changeEvent(Event);
    if (Event->type() != QEvent::WindowStateChange || !(windowState() & Qt::WindowMinimized))
        return;
    JvAppEventsMinimize();
    if (!FTrayActive)
        return;
    // Without a notification area the window stays on the task bar, as with the setting off.
    // The answer may come once the window is back or the setting is off.
    Tray->WhenKnown([this](bool Available) {
        if (Available && FTrayActive && isMinimized() && isVisible()) {
            Tray->Show();
            hide();
        }
    });
}

void TfrmMain::JvAppEventsMinimize() { Tray->SetToolTip(windowTitle()); }

void TfrmMain::actShowMainWindowExecute()
{
    showNormal();
    FormShow();
    raise();
    activateWindow();
    // Hidden without the window manager taking the focus away (minimised, then activated by a
    // StatusNotifier host), Qt still takes the window for the focused one and does not hear the
    // focus come back: the window would show without taking keys.
    if (QGuiApplication::focusWindow() == windowHandle() && QApplication::activeWindow() != this) {
        QT_WARNING_PUSH
        QT_WARNING_DISABLE_DEPRECATED
        QApplication::setActiveWindow(this);
        QT_WARNING_POP
    }
    Tray->Hide();
}
