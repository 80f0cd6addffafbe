// How long after the frame that ends a charge its alert reaches a server on this machine: the
// real main window over the in-memory port, alerts on, one charge of channel 2 per iteration.
//   AlertAfterChargeEnds/0 — the topic form (POST, text body)
//   AlertAfterChargeEnds/1 — a template sent as a JSON POST
#include "bench/WindowBenchMain.h"
#include "shell/ChargeNotices.h"
#include "tests/shell/MainFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

namespace {

void AlertAfterChargeEnds(benchmark::State &State)
{
    TRecordingHttpServer server;
    TMainFixture f;
    SendAlertsTo(*f.Form, server);
    if (State.range(0) == 1)
        f.Form->Alerts->SetOptions({true, TAlertForm::afTemplate, TAlertMethod::amJsonPost,
                                    server.Base() + QStringLiteral("/{channel}?t={title}")});
    // Only the alert: the desktop's notice has its own figures.
    TUnattendedOptions unattended = f.Form->Unattended();
    unattended.NotifyChargeDone = false;
    f.Form->SetUnattended(unattended);
    std::int64_t now = 0;
    f.Form->ChargeNotices->Clock = [&now] { return now; };
    f.OpenIn(fmSingle);
    const auto step = [&](std::int64_t At, std::uint16_t Current, std::uint16_t Capacity) {
        now = At;
        for (int channel = 0; channel < ChannelCount; ++channel)
            f.Feed(channel == 1 ? MakeFrame(channel, 1400, Current, 135, Capacity) : MakeFrame(channel, 1300, 0));
    };
    std::int64_t at = 0;
    for (auto _ : State) {
        step(at, 900, 2600);
        step(at + 61'000, 900, 2700);
        const qsizetype before = server.Requests.size();
        QEventLoop loop;
        QObject::connect(&server, &TRecordingHttpServer::RequestReceived, &loop, &QEventLoop::quit);
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        QElapsedTimer clock;
        clock.start();
        now = at + 62'000;
        f.Feed(MakeFrame(1, 1420, 0, 0, 2703));
        if (server.Requests.size() == before)
            loop.exec();
        State.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        if (server.Requests.size() != before + 1)
            State.SkipWithError("no alert arrived");
        at += 100'000;
    }
}
BENCHMARK(AlertAfterChargeEnds)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace

int main(int argc, char **argv)
{
    // The alerts' sender is in the network module, which the benchmark loads from the build.
    qputenv("KORVANE_NETWORK_MODULE", KORVANE_NETWORK_MODULE_FILE);
    return RunWindowBenchmarks(argc, argv);
}
