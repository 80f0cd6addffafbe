#pragma once
// The real program receiving from the simulated charger as COM n, the port named by --com,
// started as a user's shell would start it: with the file size limit given (0: none) and
// SIGXFSZ at its default action whatever this test process ignores, for a child keeps the
// signals its parent ignored across exec.
#include "SimProcess.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <csignal>
#include <sys/resource.h>

struct TProgramOnSim {
    TProgramOnSim(int Com, int Seed, rlim_t FileSizeLimit = 0)
        : Sim({"--com", QString::number(Com), "--fast", "--quiet", "--seed", QString::number(Seed)})
    {
        Device = Sim.WaitForLine(QStringLiteral("device "));
        SimReady = !Device.isEmpty() && Sim.WaitForLine(QStringLiteral("com ")) == QString::number(Com);
        Program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        Program.setChildProcessModifier([FileSizeLimit] {
            ::signal(SIGXFSZ, SIG_DFL);
            if (FileSizeLimit != 0) {
                const rlimit limit{FileSizeLimit, FileSizeLimit};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            }
        });
        if (SimReady)
            Program.start(qEnvironmentVariable("KORVANE_PROGRAM"), {"--com", QString::number(Com)});
    }
    bool Started() { return SimReady && Program.waitForStarted(); }
    // True once the program holds the simulator's line open.
    bool HoldsLine()
    {
        const QDir descriptors(QStringLiteral("/proc/%1/fd").arg(Program.processId()));
        for (const QFileInfo &entry : descriptors.entryInfoList(QDir::System | QDir::NoDotAndDotDot))
            if (entry.symLinkTarget() == Device)
                return true;
        return false;
    }

    TSimProcess Sim;
    QString Device;
    QProcess Program; // ends before the simulator
    bool SimReady = false;
};
