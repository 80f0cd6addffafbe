// The reference for the start-up figure: a plain Qt main window with a menu, a tool bar, a
// label and a status bar, and nothing of the program's own. bench/desktop.sh starts it the way
// it starts korvane and compares the two times to the first painted window.
//   bare_window [--chinese]
// With --chinese its captions are Chinese: the window then loads a CJK font as every Qt window
// with a Chinese interface must, so that what a Chinese interface costs any Qt program can be
// told apart from what the program costs itself.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>

#include <cstring>

namespace {

struct TCaptions {
    const char *Title;
    const char *File;
    const char *Quit;
    const char *Label;
    const char *Ready;
};

constexpr TCaptions English{"Bare window", "&File", "&Quit", "A label", "Ready"};
constexpr TCaptions Chinese{"空白窗口", "文件(&F)", "退出(&Q)", "一个标签", "就绪"};

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const bool chinese = argc > 1 && std::strcmp(argv[1], "--chinese") == 0;
    const TCaptions &captions = chinese ? Chinese : English;
    QMainWindow window;
    window.setWindowTitle(QString::fromUtf8(captions.Title));
    QMenu *file = window.menuBar()->addMenu(QString::fromUtf8(captions.File));
    QAction *quit = file->addAction(QString::fromUtf8(captions.Quit), &application, &QApplication::quit);
    QToolBar *toolBar = window.addToolBar(QString::fromUtf8(captions.File));
    toolBar->addAction(quit);
    window.setCentralWidget(new QLabel(QString::fromUtf8(captions.Label), &window));
    window.statusBar()->showMessage(QString::fromUtf8(captions.Ready));
    // The size korvane takes, the whole work area, so that both paint as many pixels.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        window.setGeometry(screen->availableGeometry());
    window.show();
    return QApplication::exec();
}
