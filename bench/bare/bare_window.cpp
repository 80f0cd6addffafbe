// The reference for the start-up figure: a plain Qt main window with a menu, a tool bar, a
// label and a status bar, and nothing of the program's own. bench/desktop.sh starts it the way
// it starts korvane and compares the two times to the first painted window.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    QMenu *file = window.menuBar()->addMenu(QStringLiteral("&File"));
    QAction *quit = file->addAction(QStringLiteral("&Quit"), &application, &QApplication::quit);
    QToolBar *toolBar = window.addToolBar(QStringLiteral("File"));
    toolBar->addAction(quit);
    window.setCentralWidget(new QLabel(QStringLiteral("A label"), &window));
    window.statusBar()->showMessage(QStringLiteral("Ready"));
    // The size korvane takes, the whole work area, so that both paint as many pixels.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        window.setGeometry(screen->availableGeometry());
    window.show();
    return QApplication::exec();
}
