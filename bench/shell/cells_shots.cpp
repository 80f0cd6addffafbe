// Screenshots of the cells view and the compare window on a real X display (Xvfb with a window
// manager, tools/cells-screenshots.sh): the real main window over a store holding a year of a
// few cells' charges, 电池记录 opened through its command, a cell chosen, three charges compared.
//   cells_shots OUT_DIR   (KORVANE_SHOT_DARK=1: a dark desktop palette)
#include "shell/AppModule.h"
#include "shell/CellsView.h"
#include "shell/CompareWindow.h"
#include "shell/Main.h"
#include "tests/support/ChargeRecordings.h"

#include <QApplication>
#include <QDir>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTreeWidget>

#include <cmath>
#include <functional>

namespace {

constexpr std::int64_t T0 = 1'704'092'400'000; // 2024-01-01 07:00 UTC
constexpr std::int64_t DayMs = 86'400'000;

void FillStore()
{
    TRecordingStore().Open(TfrmMain::RecordingsPath());
    TChargeRecorder recorder(TfrmMain::RecordingsPath());
    // Four cells charged every twelve days or so over a year, the first fading fastest.
    for (int round = 0; round < 30; ++round)
        for (int cell = 0; cell < 4; ++cell) {
            const double fade = (cell == 0 ? 0.9 : cell == 1 ? 0.45 : 0.2) * round;
            const auto capacity = std::uint16_t(2450 - cell * 300 - fade * 10 + std::sin(round * 1.7 + cell) * 25);
            const bool cut = (round + cell) % 11 == 5;
            // At 1000 mA a charge takes as many hours as it gives Ah, and an aged cell peaks higher.
            const std::int64_t duration = std::int64_t(capacity) * 3'600'000 / (cut ? 3000 : 1000);
            recorder.RecordCharge(cell, QStringLiteral("Eneloop %1").arg(cell + 1), T0 + (round * 12 + cell) * DayMs,
                                  duration, cut ? std::uint16_t(capacity / 3) : capacity,
                                  std::uint16_t(1470 + cell * 5 + round), std::uint16_t(1462 + cell * 4 + round / 2),
                                  cut ? ceAdapterLost : ceIdle);
            recorder.End();
        }
}

void Shoot(const QString &File) { QApplication::primaryScreen()->grabWindow(0).save(File); }

// Runs Step once the condition holds, checking every 100 ms.
void When(std::function<bool()> Ready, std::function<void()> Step)
{
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, Ready, Step] {
        if (!Ready())
            return;
        poll->deleteLater();
        poll->stop();
        Step();
    });
    poll->start(100);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    if (argc < 2)
        return 2;
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (qgetenv("KORVANE_SHOT_DARK") == "1") {
        QPalette dark;
        dark.setColor(QPalette::Window, QColor(40, 40, 40));
        dark.setColor(QPalette::Base, QColor(30, 30, 30));
        dark.setColor(QPalette::Button, QColor(50, 50, 50));
        for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            dark.setColor(role, QColor(230, 230, 230));
        QApplication::setPalette(dark);
    }
    InitializeModules();
    FillStore();
    TfrmMain form;
    form.show();
    auto cells = [] { return qobject_cast<TfrmCells *>(QApplication::activeModalWidget()); };
    When([cells] { return cells() && !cells()->Loading() && cells()->isVisible(); },
         [&] {
             TfrmCells *view = cells();
             view->lvCells->setCurrentItem(view->lvCells->topLevelItem(0));
             for (int i = 0; i < 3; ++i)
                 view->lvCharges->topLevelItem(i * 4)->setSelected(true);
             QTimer::singleShot(1500, [&, view] {
                 Shoot(out.filePath(QStringLiteral("cells-view.png")));
                 view->btnCompare->click();
                 When(
                     [view] {
                         auto *compare = view->findChild<TfrmCompare *>();
                         return compare && !compare->Loading();
                     },
                     [&, view] {
                         QTimer::singleShot(1500, [&, view] {
                             Shoot(out.filePath(QStringLiteral("compare-charges.png")));
                             view->reject();
                         });
                     });
             });
         });
    QTimer::singleShot(500, &form, [&] {
        form.actFileCells->trigger();
        // Straight out of the loop: closing would ask whether to leave the program.
        QCoreApplication::exit(0);
    });
    return application.exec();
}
