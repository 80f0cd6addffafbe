/*
 * Feeds a live web page from the main window's state. A server object comes from the network
 * module and gets the page texts once when it is created. After that it gets a compact JSON
 * snapshot of every channel row on one timer and a PNG of the chart on another. Both timers run
 * only while at least one viewer is connected: ViewersChanged starts them and stops them when the
 * count falls to zero. Charge-finished notices are kept per channel in FFinished with a counter,
 * and SessionReset empties them. Apply turns the server on or off from the options and creates it
 * on first use.
 */
#include "LivePageFeed.h"

#include "ImageWriters.h"
#include "Main.h"
#include "display/DataBox.h"
#include "display/KRVChart.h"
#include "display/StatusPanels.h"
#include "resources/Texts.h"
#include "settings/Constant.h"
#include "settings/TextFormat.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

TLivePageFeed::TLivePageFeed(TfrmMain &Form) : FForm(Form)
{
    // Passes this object in its notice-sink role, so the notices object reports back through this
    // feed.
    TNoticeSink &sink = *this;
    FNotices = std::make_unique<TChargeNotices>(
        sink,
        [this](int Index) {
            // A channel index with no matching row in Reception->Rows is labelled from a blank row
            // that carries only the index, so a label is always produced.
            TChannelRow row;
            row.ChannelIndex = Index;
            const TChannelRow *found = FindChannelRow(FForm.Reception->Rows, Index);
            return ChannelLabel(found ? *found : row);
        },
        [] { return true; });
    FNotices->Follow(*FForm.Reception, this);
    // A new session clears every channel's finished text and count, so old notices do not show
    // against new charges.
    connect(FForm.Reception, &TReception::SessionReset, this, [this] { FFinished.fill({}); });

    FSnapshotTimer.setInterval(SnapshotIntervalMs);
    FChartTimer.setInterval(ChartIntervalMs);
    connect(&FSnapshotTimer, &QTimer::timeout, this, [this] { PostSnapshot(); });
    connect(&FChartTimer, &QTimer::timeout, this, [this] { PostChart(); });
    // The saved options are applied at construction, so the server can be listening before the
    // first viewer arrives.
    Apply(LoadLivePageOptions());
}

// The server goes first, while what its reports reach still stands.
TLivePageFeed::~TLivePageFeed() { delete FServer; }

void TLivePageFeed::Apply(const TLivePageOptions &Options)
{
    // Stored before anything else, so Options() returns what was asked even when the server is off
    // or could not be made.
    FOptions = Options;
    if (!Options.Enabled) {
        // Disabling stops the server but keeps the object, so a later enable only calls Start
        // again.
        if (FServer)
            FServer->Stop();
        return;
    }
    // If MakeServer fails, nothing is started. The failure is reported later through the queued
    // warning, and the next enabled Apply tries again.
    if (FServer || MakeServer(Options.Port))
        FServer->Start(Options.Port, Options.Key);
}

bool TLivePageFeed::MakeServer(quint16 Port)
{
    QString why;
    // Returns null when the module cannot be loaded, and fills why with the cause.
    const TNetworkModule *module = NetworkModule(&why);
    if (!module) {
        // Said once the window stands, as a failure to listen is.
        QMetaObject::invokeMethod(
            this, [this, Port, why] { ListenFailed(Port, FormatText(LoadStr(TTextId::NetworkModuleMissing), {why})); },
            Qt::QueuedConnection);
        // False leaves FServer null, so Apply skips Start.
        return false;
    }
    FServer = module->NewLivePageServer(this);
    // The callbacks are set before any posting, so a listen failure during Start reaches
    // ListenFailed.
    FServer->OnViewersChanged = [this](int Viewers) { ViewersChanged(Viewers); };
    FServer->OnListenFailed = [this](quint16 Port, const QString &Reason) { ListenFailed(Port, Reason); };
    FServer->PostTexts(TextsJson());
    return true;
}

void TLivePageFeed::ListenFailed(quint16 Port, const QString &Reason)
{
    ShowWarning(&FForm, FormatText(LoadStr(TTextId::LivePageListenFailed), {static_cast<long long>(Port)}) +
                            QLatin1Char('\n') + Reason);
}

void TLivePageFeed::ShowNotice(const TChargeNotice &Notice)
{
    // Notices for a channel index outside FFinished are dropped.
    if (Notice.ChannelIndex < 0 || Notice.ChannelIndex >= static_cast<int>(FFinished.size()))
        return;
    TFinished &finished = FFinished[static_cast<std::size_t>(Notice.ChannelIndex)];
    finished.Text = FormatText(LoadStr(TTextId::ChargeDoneNotice), {Notice.Summary, Notice.Body});
    // Count rises with every notice, so the page can tell a repeated notice with identical text
    // from the one it already showed (it is sent as doneId).
    ++finished.Count;
    // With nobody watching, the notice waits in FFinished for the next snapshot.
    if (FServer && FServer->Viewers() > 0)
        PostSnapshot();
}

void TLivePageFeed::ViewersChanged(int Viewers)
{
    // The last viewer leaving stops both timers; nothing is posted without a viewer.
    if (Viewers == 0) {
        FSnapshotTimer.stop();
        FChartTimer.stop();
        return;
    }
    // An active timer means pages are already being fed, so a second viewer arriving adds no extra
    // posting.
    if (FSnapshotTimer.isActive())
        return;
    // The first page to come gets both at once; pages coming and going draw no more often.
    PostSnapshot();
    // The chart is redrawn at once only if it never was drawn or the last drawing is older than
    // one chart interval. For example, if a page leaves and another arrives within that interval,
    // the new page gets only the snapshot now.
    if (!FChartDrawn.isValid() || FChartDrawn.hasExpired(ChartIntervalMs))
        PostChart();
    FSnapshotTimer.start();
    FChartTimer.start();
}

void TLivePageFeed::PostSnapshot()
{
    QJsonArray channels;
    for (const TChannelRow &row : FForm.Reception->Rows) {
        const bool charging = row.State == csWorking;
        TFinished *finished = row.ChannelIndex >= 0 && row.ChannelIndex < static_cast<int>(FFinished.size())
                                  ? &FFinished[static_cast<std::size_t>(row.ChannelIndex)]
                                  : nullptr;
        // A finished text stays on its channel until that channel is charging again.
        if (finished && charging)
            finished->Text.clear();
        channels.append(QJsonObject{
            {QStringLiteral("label"), ChannelLabel(row)},
            {QStringLiteral("charging"), charging},
            {QStringLiteral("stateText"), LoadStr(charging ? TTextId::LivePageCharging : TTextId::LivePageIdle)},
            {QStringLiteral("v"), vstChannelInfoGetText(row, int(vtUnLoadVoltage))},
            {QStringLiteral("ma"), vstChannelInfoGetText(row, int(vtCurrent))},
            {QStringLiteral("min"), vstChannelInfoGetText(row, int(vtWorkingTime))},
            {QStringLiteral("mah"), vstChannelInfoGetText(row, int(vtCapacity))},
            {QStringLiteral("done"), finished ? finished->Text : QString()},
            {QStringLiteral("doneId"), finished ? finished->Count : 0},
        });
    }
    const QJsonObject snapshot{
        {QStringLiteral("title"), FForm.windowTitle()},
        {QStringLiteral("port"), FForm.StatusBarPanels->Panels[0]->toolTip()},
        {QStringLiteral("frames"), static_cast<qint64>(FForm.Charger->PacketCount())},
        {QStringLiteral("lost"), static_cast<qint64>(FForm.Charger->LostCount())},
        {QStringLiteral("channels"), channels},
    };
    FServer->PostSnapshot(QJsonDocument(snapshot).toJson(QJsonDocument::Compact));
}

void TLivePageFeed::PostChart()
{
    TKRVChart &chart = *FForm.Chart;
    // A chart with no width or height, such as one never laid out, is not painted.
    if (chart.width() <= 0 || chart.height() <= 0)
        return;
    // The painting of the save command; the screen's own repaint is left to its pace.
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    // Started before the PNG is written, so a failed write still counts as a drawing for the
    // interval check in ViewersChanged.
    FChartDrawn.start();
    if (WritePng(chart.toPixmap(chart.width(), chart.height()).toImage(), png, TPngEffort::Fast))
        FServer->PostChart(png.data());
}

// Builds the page's fixed labels as compact JSON; the server receives it once, in MakeServer.
QByteArray TLivePageFeed::TextsJson() const
{
    // lang is "en" only for English and "zh-CN" for every other text language.
    const QJsonObject texts{
        {QStringLiteral("heading"), LoadStr(TTextId::AppTitle)},
        {QStringLiteral("voltage"), LoadStr(TTextId::LivePageVoltage)},
        {QStringLiteral("current"), LoadStr(TTextId::LivePageCurrent)},
        {QStringLiteral("time"), LoadStr(TTextId::LivePageTime)},
        {QStringLiteral("capacity"), LoadStr(TTextId::LivePageCapacity)},
        {QStringLiteral("frames"), LoadStr(TTextId::TotalFrameCountPanelHint)},
        {QStringLiteral("lost"), LoadStr(TTextId::LostFrameCountPanelHint)},
        {QStringLiteral("chart"), LoadStr(TTextId::LivePageChart)},
        {QStringLiteral("reconnecting"), LoadStr(TTextId::LivePageReconnecting)},
        {QStringLiteral("soundHint"), LoadStr(TTextId::LivePageSoundHint)},
        {QStringLiteral("lang"),
         TextLanguage() == TTextLanguage::tlEnglish ? QStringLiteral("en") : QStringLiteral("zh-CN")},
    };
    return QJsonDocument(texts).toJson(QJsonDocument::Compact);
}
