/*
 * Turns each live channel report into a recorded frame and feeds it to a charge tracker; when the
 * tracker ends a charge, Finished decides whether the user hears of it and hands a notice to the
 * sink. Follow ties Report to the reception's frames. The public Clock stamps every frame, so the
 * tracker's idea of time is whatever Clock returns, by default steady-clock milliseconds.
 */
#include "ChargeNotices.h"

#include "display/Reception.h"
#include "resources/Texts.h"
#include "settings/TextFormat.h"

#include <chrono>

QString ChargeNoticeBody(std::uint16_t Capacity, std::uint16_t Minutes)
{
    // Minutes 135 gives "2:15"; Minutes 5 gives "0:05", the minutes padded to two digits.
    const QString time = QStringLiteral("%1:%2").arg(Minutes / 60).arg(Minutes % 60, 2, 10, QLatin1Char('0'));
    return FormatText(LoadStr(TTextId::ChargeDoneBody), {static_cast<long long>(Capacity), time});
}

TChargeNotices::TChargeNotices(TNoticeSink &Sink, std::function<QString(int)> ChannelName,
                               std::function<bool()> Enabled)
    : Clock([] {
          using namespace std::chrono;
          return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
      }),
      FSink(Sink), FChannelName(std::move(ChannelName)), FEnabled(std::move(Enabled))
{
    // The tracker calls back here from inside Push whenever a frame ends a charge.
    FTracker.OnFinished = [this](const TCharge &Charge) { Finished(Charge); };
}

void TChargeNotices::Report(int Channel, bool Sound, bool Working, std::uint16_t Capacity, std::uint16_t Minutes)
{
    // Out-of-range channels are dropped before the index is narrowed to a byte.
    if (Channel < 0 || Channel >= RecordedChannels)
        return;
    TRecordedFrame frame;
    frame.WallMs = Clock();
    frame.Channel = static_cast<std::uint8_t>(Channel);
    frame.State = static_cast<std::uint8_t>(Working ? csWorking : csIdle);
    // Only a sound frame carries ReportPlausible; a zero flag marks it as saying nothing about the
    // charge.
    frame.Flag = Sound ? static_cast<std::uint8_t>(ReportPlausible) : 0;
    frame.MilliAmpHours = Capacity;
    frame.Minutes = Minutes;
    FTracker.Push(frame);
    // Only the charges in progress matter here.
    FTracker.ForgetEnded();
}

void TChargeNotices::Finished(const TCharge &Charge)
{
    // Only a charge that ended on an idle reading gives a notice, and the option is read at each
    // finish, so turning it off applies at once.
    if (Charge.Ending != ceIdle || !FEnabled())
        return;
    const int channel = Charge.Channel;
    const QString label = FChannelName(channel);
    FSink.ShowNotice({channel, FormatText(LoadStr(TTextId::ChargeDoneSummary), {label}),
                      ChargeNoticeBody(Charge.Capacity, Charge.Minutes), label, Charge.Capacity, Charge.Minutes});
}

void TChargeNotices::Follow(TReception &Reception, QObject *Context)
{
    QObject::connect(&Reception, &TReception::FrameReceived, Context,
                     [this](TKRVChannel *Channel, std::int32_t Flag, bool, bool Replayed) {
                         // Frames read back from the store are skipped, so replaying a recording
                         // raises no notices.
                         if (!Replayed)
                             Report(Channel->Index(), (Flag & ReportPlausible) != 0, Channel->State == csWorking,
                                    Channel->GetValue(vtCapacity), Channel->GetValue(vtWorkingTime));
                     });
}
