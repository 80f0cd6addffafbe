/*
 * Defers the bar's repaint after a range or position change until the shared beat allows one,
 * unless the user holds a mouse button on it; any paint restarts the beat and drops the deferred
 * repaint.
 */
#include "PacedScrollBar.h"

#include "Pacing.h"

#include <QGuiApplication>

TPacedScrollBar::TPacedScrollBar(Qt::Orientation Orientation, QWidget *Parent) : QScrollBar(Orientation, Parent)
{
    FRepaintTimer.setSingleShot(true);
    FRepaintTimer.setTimerType(Qt::PreciseTimer);
    connect(&FRepaintTimer, &QTimer::timeout, this, [this] { update(); });
}

void TPacedScrollBar::sliderChange(SliderChange Change)
{
    const qint64 wait = PacedWait(FLastPaint, 1000 / RepaintsPerSecond);
    if (wait <= 0 || isSliderDown() || QGuiApplication::mouseButtons() != Qt::NoButton) {
        QScrollBar::sliderChange(Change);
        return;
    }
    // A repaint already waiting will show this change too; starting the timer again would only
    // push it later.
    if (!FRepaintTimer.isActive())
        FRepaintTimer.start(int(wait));
}

void TPacedScrollBar::paintEvent(QPaintEvent *Event)
{
    // Whatever brought this paint, it shows the bar as it is now.
    FRepaintTimer.stop();
    FLastPaint.start();
    QScrollBar::paintEvent(Event);
}
