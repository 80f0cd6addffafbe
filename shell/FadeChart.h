#pragma once
// The fade chart of the cells view: each charge's final capacity at its start (complete charges
// filled, cut ones hollow), the trend line over the complete ones and the line at 80 % of the
// best capacity. GUI thread only.
#include <qcustomplot.h>

#include <vector>

struct TCharge;
struct TFadeTrend;

class TFadeChart : public QCustomPlot
{
public:
    explicit TFadeChart(QWidget *Parent = nullptr);

    void Show(const std::vector<TCharge> &Charges, const TFadeTrend &Trend);

    QCPGraph *Complete = nullptr;
    QCPGraph *Cut = nullptr;
    QCPGraph *Trend = nullptr;
    QCPGraph *EndOfLife = nullptr;
};
