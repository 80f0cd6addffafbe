/*
 * Turns mouse and key input on the chart into changes of the pages' view and of a step cursor with
 * a read-out. An event filter on the chart sends the wheel to time zoom (value zoom with Ctrl), a
 * left drag to panning, a double-click or Home back to live, the arrow keys to cursor moves, and
 * pointer motion to the hover cursor. The cursor lives in the pages' view state, not here. Each
 * cursor change repaints only the old and new read-out strips; the chart's overlay hook calls
 * Paint, which records the strip it drew in FPainted.
 */
#include "ChartGestures.h"

#include "ChartPages.h"
#include "ChartReadout.h"
#include "KRVChart.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// A wheel notch zooms in or out by a fifth.
constexpr double NotchFactor = 0.8;

} // namespace

// Parented to the pages, so it is deleted with them. Mouse tracking makes moves without a pressed
// button arrive for hover, and strong focus lets the chart get the arrow and Home keys.
TChartGestures::TChartGestures(TKRVChart &Chart, TChartPages &Pages) : QObject(&Pages), FChart(Chart), FPages(Pages)
{
    FChart.setMouseTracking(true);
    FChart.setFocusPolicy(Qt::StrongFocus);
    FChart.installEventFilter(this);
    FChart.OnPaintOverlay = [this](QPainter &Painter) { Paint(Painter); };
}

// Returns true only for events it consumes: a wheel inside the plot, a left double-click, and Home
// or the arrows. All other events pass on to the chart.
bool TChartGestures::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched != &FChart)
        return false;
    switch (Event->type()) {
    case QEvent::Wheel:
        return Wheel(static_cast<QWheelEvent *>(Event));
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(Event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        FPressed = true;
        FDragging = false;
        // The press pixel and the time axis' lower bound are the base of each drag. Drag pans
        // relative to them, not to the previous move, so rounding never adds up.
        FPressX = mouse->position().x();
        FPressFirst = FChart.TimeAxis()->range().lower;
        return false;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(Event);
        // Drag runs before HoverAt, so the cursor is taken from the panned view.
        if (FPressed && (mouse->buttons() & Qt::LeftButton))
            Drag(mouse);
        HoverAt(mouse->position().x());
        return false;
    }
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent *>(Event)->button() == Qt::LeftButton)
            FPressed = FDragging = false;
        return false;
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent *>(Event)->button() != Qt::LeftButton)
            return false;
        FPressed = FDragging = false;
        FPages.BackToLive();
        return true;
    case QEvent::Leave:
        HideCursor();
        return false;
    case QEvent::KeyPress:
        return Key(static_cast<QKeyEvent *>(Event));
    default:
        return false;
    }
}

bool TChartGestures::Wheel(QWheelEvent *Event)
{
    const QPointF at = Event->position();
    if (!FChart.PlotRect().contains(at.toPoint()))
        return false;
    // The wheel reports eighths of a degree and 120 is one standard notch. A fine wheel's 60 gives
    // half a notch, a factor of 0.8^0.5 ≈ 0.894.
    const double notches = Event->angleDelta().y() / 120.0;
    // A wheel event with no vertical part, such as a horizontal scroll, is eaten without zooming.
    if (notches == 0)
        return true;
    const double factor = std::pow(NotchFactor, notches);
    if (Event->modifiers() & Qt::ControlModifier) {
        // Ctrl zooms the current page's value axis around the value under the pointer. Without a
        // current axis the event is still eaten.
        if (const TCustomAxis *axis = FPages.CurrentAxis())
            FPages.ZoomValue(axis->Axis->pixelToCoord(at.y()), factor);
    } else {
        FPages.ZoomTime(FChart.TimeAxis()->pixelToCoord(at.x()), factor);
    }
    // The step under the pointer has moved with the zoom.
    HoverAt(at.x());
    return true;
}

void TChartGestures::Drag(QMouseEvent *Event)
{
    const double dx = Event->position().x() - FPressX;
    // Panning begins only past the platform's drag distance. After that, moves of any size pan.
    if (!FDragging && std::abs(dx) < QApplication::startDragDistance())
        return;
    FDragging = true;
    // The minimum of 1 avoids a division by zero on a collapsed plot. With 600 steps in view over
    // 300 px, a drag of +30 px moves the first step back by 60.
    const double width = std::max(1, FChart.PlotRect().width());
    // The steps under the pointer stay under it.
    FPages.PanTo(FPressFirst - dx * double(FPages.ViewSamples()) / width);
}

bool TChartGestures::Key(QKeyEvent *Event)
{
    switch (Event->key()) {
    case Qt::Key_Home:
        FPages.BackToLive();
        return true;
    case Qt::Key_Left:
        MoveCursor(-1);
        return true;
    case Qt::Key_Right:
        MoveCursor(1);
        return true;
    default:
        return false;
    }
}

// The step is the nearest step in view, clamped to the data. Outside the plot's columns, or with
// no step in view, the cursor is hidden. A cursor that did not change causes no repaint.
void TChartGestures::HoverAt(double X)
{
    const QRect plot = FChart.PlotRect();
    const std::optional<std::int64_t> step = FPages.StepNearPixel(X);
    if (X < plot.left() || X > plot.right() || !step) {
        HideCursor();
        return;
    }
    if (FPages.View().Cursor == step)
        return;
    FPages.View().Cursor = step;
    ShowCursorChange();
}

void TChartGestures::HideCursor()
{
    if (!FPages.View().Cursor)
        return;
    FPages.View().Cursor.reset();
    ShowCursorChange();
}

// The keys move within the steps in view. With view 10.3..50.7 and 40 steps, first is 11 and last
// is 40.
void TChartGestures::MoveCursor(int Steps)
{
    const std::int64_t steps = FPages.Steps();
    if (steps <= 0)
        return;
    const QCPRange view = FChart.TimeAxis()->range();
    const auto first = std::max<std::int64_t>(1, std::int64_t(std::ceil(view.lower)));
    const auto last = std::max(first, std::min<std::int64_t>(steps, std::int64_t(std::floor(view.upper))));
    // Without a cursor the keys take it up at the newest step in view.
    const std::int64_t from = FPages.View().Cursor.value_or(last - Steps);
    FPages.View().Cursor = std::clamp<std::int64_t>(from + Steps, first, last);
    ShowCursorChange();
}

// The area to repaint is the last painted strip (FPainted) joined with the new read-out box and a
// 5-pixel column around the cursor line, grown by one pixel on each side.
void TChartGestures::ShowCursorChange()
{
    // Only the strip of the old and the new cursor is painted again, from the chart's buffer.
    QRect now;
    if (const auto step = FPages.View().Cursor) {
        const double x = FChart.TimeAxis()->coordToPixel(double(*step));
        const TReadout readout = ReadoutAt(FChart, FPages.Rows(), *step);
        const QRect plot = FChart.PlotRect();
        now = ReadoutBox(FChart, readout, x).united(QRect(int(x) - 2, plot.top(), 5, plot.height() + 1));
    }
    FChart.update(FPainted.united(now).adjusted(-1, -1, 1, 1));
}

void TChartGestures::Paint(QPainter &Painter)
{
    // Cleared first, so that a hidden or out-of-view cursor leaves nothing for the next update to
    // erase.
    FPainted = {};
    const auto step = FPages.View().Cursor;
    if (!step)
        return;
    const QCPRange view = FChart.TimeAxis()->range();
    // A cursor outside the time range is kept in the view state but not painted.
    if (double(*step) < view.lower || double(*step) > view.upper)
        return;
    const double x = FChart.TimeAxis()->coordToPixel(double(*step));
    const TReadout readout = ReadoutAt(FChart, FPages.Rows(), *step);
    PaintReadout(Painter, FChart, readout, x);
    const QRect plot = FChart.PlotRect();
    FPainted = ReadoutBox(FChart, readout, x).united(QRect(int(x) - 2, plot.top(), 5, plot.height() + 1));
}
