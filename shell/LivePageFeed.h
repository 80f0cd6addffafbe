#pragma once
// Feeds the read-only live page from the window: a snapshot of the channels, counters and port
// state once a second and the chart's picture every ten seconds, both only while a page
// follows the event stream. The server and its sockets live on a thread of their own, in the
// network module, loaded when the page is first switched on; the window only paints and hands
// over bytes.
#include "ChargeNotices.h"
#include "remote/NetworkModule.h"
#include "settings/ChartSettings.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <array>
#include <memory>

class TfrmMain;

class TLivePageFeed : public QObject, private TNoticeSink
{
public:
    static constexpr int SnapshotIntervalMs = 1000;
    static constexpr int ChartIntervalMs = 10000;

    // Starts listening when the stored options say so.
    explicit TLivePageFeed(TfrmMain &Form);
    ~TLivePageFeed() override;

    const TLivePageOptions &Options() const { return FOptions; }
    // Starts, moves or stops the page at once.
    void Apply(const TLivePageOptions &Options);

private:
    void ShowNotice(const TChargeNotice &Notice) override;
    // False, said to the user, when the module cannot be loaded.
    bool MakeServer(quint16 Port);
    void ListenFailed(quint16 Port, const QString &Reason);
    void ViewersChanged(int Viewers);
    void PostSnapshot();
    void PostChart();
    QByteArray TextsJson() const;

    struct TFinished {
        QString Text; // shown until the channel charges again
        int Count = 0;
    };

    TfrmMain &FForm;
    TLivePageOptions FOptions;
    TLivePageServer *FServer = nullptr;
    QTimer FSnapshotTimer;
    QTimer FChartTimer;
    QElapsedTimer FChartDrawn;
    // The desktop notice's rule, heard for the page whether or not the desktop notice is on.
    std::unique_ptr<TChargeNotices> FNotices;
    std::array<TFinished, 4> FFinished;
};
