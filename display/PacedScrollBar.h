#pragma once
// The chart's scroll bar. At line rate its range and position change with every sample step:
// they are set at once, so that whatever reads the bar reads the truth, but the bar repaints at
// most RepaintsPerSecond times a second, the first change after a quiet spell at once. While
// the user holds a mouse button on it, it follows at once.
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTimer>

class TPacedScrollBar : public QScrollBar
{
public:
    static constexpr int RepaintsPerSecond = 10;
    explicit TPacedScrollBar(Qt::Orientation Orientation, QWidget *Parent = nullptr);

protected:
    void sliderChange(SliderChange Change) override;
    void paintEvent(QPaintEvent *Event) override;

private:
    QTimer FRepaintTimer;
    QElapsedTimer FLastPaint;
};
