/*
 * Links the options dialog to the main window. TMainOptionHost implements TOptionHost by
 * forwarding each getter and setter to the window's chart, reception, live page, alerts, pages and
 * tray handling. A setter call therefore changes the live objects directly, and chart edits queue
 * a repaint after each change. ShowOptionsDialog builds a host on the stack for the length of the
 * modal call. The window's own setters for page width and unattended mode sit here too.
 */
#include "Main.h"

#include "KeepAwake.h"
#include "LivePageFeed.h"
#include "MainAlerts.h"
#include "display/ChartPages.h"
#include "display/ChartSeries.h"
#include "display/DataBox.h"
#include "display/KRVChart.h"
#include "settings/About.h"
#include "settings/Option.h"

namespace {

// The options dialog's view of the main window: the live chart objects, not copies.
class TMainOptionHost : public TOptionHost
{
public:
    explicit TMainOptionHost(TfrmMain &Form) : FForm(Form) {}

    int AxisCount() const override
    {
        // The smaller of the chart's custom axes and the reception's axis tokens. Any index below
        // it is valid for both AxisKind and Axis, which index without checks.
        return static_cast<int>(std::min(FForm.Chart->CustomAxes.size(), FForm.Reception->AxisValueTokens.size()));
    }
    TValueToken AxisKind(int AxisIndex) const override
    {
        return FForm.Reception->AxisValueTokens[static_cast<std::size_t>(AxisIndex)];
    }
    double AxisMinimum(int AxisIndex) const override { return Axis(AxisIndex)->range().lower; }
    double AxisMaximum(int AxisIndex) const override { return Axis(AxisIndex)->range().upper; }
    void SetAxisMinimum(int AxisIndex, double Value) override
    {
        Axis(AxisIndex)->setRangeLower(Value);
        // Only queues a repaint, so a range edit shows on the next paint, not inside this call.
        FForm.Chart->QueueRepaint();
    }
    void SetAxisMaximum(int AxisIndex, double Value) override
    {
        Axis(AxisIndex)->setRangeUpper(Value);
        FForm.Chart->QueueRepaint();
    }

    int SeriesCount() const override { return static_cast<int>(FForm.Chart->Series.size()); }
    QString SeriesTitle(int SeriesIndex) const override { return Series(SeriesIndex).Title(); }
    QColor SeriesColor(int SeriesIndex) const override { return Series(SeriesIndex).Color(); }
    int SeriesPenWidth(int SeriesIndex) const override { return Series(SeriesIndex).PenWidth(); }
    bool SeriesIsLine(int SeriesIndex) const override
    {
        return Series(SeriesIndex).Kind() == TChartSeries::TKind::Line;
    }
    void SetSeriesColor(int SeriesIndex, const QColor &Color) override
    {
        Series(SeriesIndex).SetColor(Color);
        FForm.Chart->QueueRepaint();
    }
    void SetSeriesPenWidth(int SeriesIndex, int Width) override
    {
        Series(SeriesIndex).SetPenWidth(Width);
        FForm.Chart->QueueRepaint();
    }

    QIcon Icon(int Index) const override { return FForm.Icon(Index); }
    // The data box is refreshed by updating its viewport; its rows are not rebuilt.
    void RepaintDataBox() override { FForm.vstChannelInfo->viewport()->update(); }
    bool TrayActive() const override { return FForm.TrayActive(); }
    void SetTrayActive(bool Active) override { FForm.SetTrayActive(Active); }
    TUnattendedOptions UnattendedOptions() const override { return FForm.Unattended(); }
    void SetUnattendedOptions(const TUnattendedOptions &Options) override { FForm.SetUnattended(Options); }
    TLivePageOptions LivePageOptions() const override { return FForm.LivePage->Options(); }
    // Goes through Apply, so enabling, disabling or a new port or key takes effect at once.
    void SetLivePageOptions(const TLivePageOptions &Options) override { FForm.LivePage->Apply(Options); }
    std::uint32_t PageSamples() const override { return FForm.Pages->PageSamples; }
    void SetPageWidth(std::uint16_t Minutes) override { FForm.SetPageWidth(Minutes); }
    void UpdateChartScroll(std::int64_t Delta) override { FForm.Pages->UpdateChartScroll(Delta); }
    TAlertOptions AlertOptions() const override { return FForm.Alerts->Options(); }
    void SetAlertOptions(const TAlertOptions &Options) override { FForm.Alerts->SetOptions(Options); }
    void TestAlert(const TAlertOptions &Options, QObject *Context, std::function<void(const QString &)> Done) override
    {
        FForm.Alerts->Test(Options, Context, std::move(Done));
    }

private:
    // Unchecked indexing: callers must keep AxisIndex below AxisCount and SeriesIndex below
    // SeriesCount.
    QCPAxis *Axis(int AxisIndex) const { return FForm.Chart->CustomAxes[static_cast<std::size_t>(AxisIndex)].Axis; }
    TChartSeries &Series(int SeriesIndex) const { return *FForm.Chart->Series[static_cast<std::size_t>(SeriesIndex)]; }

    TfrmMain &FForm;
};

} // namespace

int ShowOptionsDialog(TfrmMain *Owner)
{
    // The host refers to Owner and lives only for this call; ShowOptionsDialog returns only after
    // the dialog ends.
    TMainOptionHost host(*Owner);
    return ShowOptionsDialog(host, Owner);
}

void TfrmMain::SetPageWidth(std::uint16_t Minutes) { Pages->SetPageWidth(Minutes); }

void TfrmMain::SetUnattended(const TUnattendedOptions &Options)
{
    // Stored first, so Unattended() reports the new options as soon as they take effect.
    FUnattended = Options;
    KeepAwake->SetEnabled(Options.KeepAwake);
    // Turning reconnection off also ends any wait already in progress, not only future ones.
    if (!Options.Reconnect)
        StopReconnecting();
}

void TfrmMain::actFileOptionExecute() { ShowOptionsDialog(this); }

void TfrmMain::actHelpAboutExecute()
{
    ShowAboutBox(this);
    // Runs the window's show handling again after the about box closes.
    FormShow();
}
