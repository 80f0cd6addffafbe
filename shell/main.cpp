#include "shell/Main.h"
#include "shell/AppModule.h"
#include "shell/CommandLine.h"
#include "shell/EndSignals.h"
#include "shell/StartUpWarmUp.h"

#include <QApplication>
#include <QScopeGuard>

namespace {

// How long the destroy steps may wait for the disk to take the recording's last second once
// the window is gone; past it the recording stays unfinished and is offered at the next start.
constexpr unsigned ShutdownLimitSeconds = 30;

} // namespace

int main(int argc, char *argv[])
{
    const TCommandLine commandLine = ParseCommandLine(CommandLineArguments(argc, argv));
    if (commandLine.Action != TCommandLine::clRun)
        return AnswerCommandLine(commandLine, argc, argv);
    KeepRunningAtFileSizeLimit();
    TStartUpWarmUp warmUp;
    QApplication application(argc, argv);
    // Its thread ends before the application object goes, however main is left.
    const auto endWarmUp = qScopeGuard([&warmUp] { warmUp.Finish(); });
    warmUp.ApplicationReady();
    InitializeModules();
    warmUp.WaitForFontConfiguration();
    int result = 0;
    // Kept until the window is gone: a request to end never cuts its destroy steps short.
    TEndSignals endSignals;
    {
        TfrmMain frmMain;
        endSignals.OnEnd = [&frmMain] { frmMain.EndProgram(); };
        frmMain.show();
        // Once the window is on the screen and its recordings store open: the port of --com,
        // opened as if picked from the recent list, then what the recording store found and a
        // recording to restore. With a port named the store's words are notices, so that
        // nothing waits for an answer.
        frmMain.AfterFirstFrame([&frmMain, &commandLine] {
            if (commandLine.ComNumber != 0)
                frmMain.ReopenPort(commandLine.ComNumber);
            frmMain.StartRecordings(commandLine.ComNumber != 0);
        });
        result = QApplication::exec();
        endSignals.OnEnd = nullptr;
        LimitShutdown(ShutdownLimitSeconds);
    }
    FinalizeModules();
    return result;
}
