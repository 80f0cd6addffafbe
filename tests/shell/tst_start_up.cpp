// The start-up's warm-up thread: ended before there is an application object (the program
// answering --version), it ends at once and loads nothing; once told the application exists,
// Qt's picture readers are in memory before the window asks for its first icon.
#include "shell/StartUpWarmUp.h"

#include <QApplication>
#include <QFile>
#include <QTest>

namespace {

bool PictureReadersLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/imageformats/");
}

} // namespace

class TestStartUp : public QObject
{
    Q_OBJECT

public:
    explicit TestStartUp(bool EndedWithoutApplication) : FEndedWithoutApplication(EndedWithoutApplication) {}

private slots:
    void WarmUpWaitsForTheApplication()
    {
        QVERIFY(FEndedWithoutApplication);
        QVERIFY(!PictureReadersLoaded());
        TStartUpWarmUp warmUp;
        warmUp.ApplicationReady();
        warmUp.WaitForFontConfiguration();
        warmUp.Finish();
        QVERIFY(PictureReadersLoaded());
    }

private:
    bool FEndedWithoutApplication;
};

int main(int argc, char *argv[])
{
    {
        TStartUpWarmUp warmUp;
        warmUp.WaitForFontConfiguration();
    }
    const bool endedWithoutApplication = !PictureReadersLoaded();
    QApplication application(argc, argv);
    TestStartUp test(endedWithoutApplication);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_start_up.moc"
