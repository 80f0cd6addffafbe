#pragma once
// Charges overlaid against the time since each began: voltage, current and capacity in three
// plots stacked on one time axis, one colour per charge, a legend above them. The hover
// read-out, wheel zoom and drag as on the main chart: the wheel zooms time around the cursor
// (Ctrl+wheel the value axis under it), dragging pans, a double-click or Home shows all again.
// Charges of days are thinned for drawing (CurveOf). GUI thread only.
#include "display/ChartReadout.h"
#include "recordings/ChargeHistory.h"

#include <qcustomplot.h>

#include <optional>
#include <vector>

class TCompareChart : public QCustomPlot
{
public:
    explicit TCompareChart(QWidget *Parent = nullptr);

    void SetCharges(const std::vector<TChargeFrames> &Charges);
    // Every charge whole in view, the value axes fitted.
    void ShowAll();

    // Voltage, current and capacity, top to bottom.
    std::vector<QCPAxisRect *> Plots;
    // The read-out at pixel X: the time since the start and each charge's values there.
    TReadout ReadoutAt(double X) const;
    // The area the three plots cover.
    QRect PlotArea() const;

protected:
    void paintEvent(QPaintEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    void mouseMoveEvent(QMouseEvent *Event) override;
    void leaveEvent(QEvent *Event) override;
    void wheelEvent(QWheelEvent *Event) override;
    void mouseDoubleClickEvent(QMouseEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;

private:
    struct TShown {
        QString Name;
        QColor Color;
        TCurve Curve;
    };
    std::vector<TShown> FShown;
    std::optional<double> FHoverX;
};

// The legend's name of a charge: its label (or channel), its start date and final capacity.
QString CompareName(const TCharge &Charge);
