#pragma once
// The session's notes on the chart: a flag at the top of the plot and a thin line at each
// noted step in view. On screen the read-out gives their texts; a picture, which has no
// hover, carries them beside the flags.
#include <QColor>
#include <QRect>
#include <QStringList>

#include <cstdint>
#include <vector>

class QPainter;
class TKRVChart;

// Dark orange: apart from the channels' colours on the chart's white.
inline const QColor NoteMarkColor{200, 90, 0};

struct TNoteMark {
    std::uint32_t Step = 0;
    double X = 0;      // the step's pixel on the time axis
    QRect Flag;        // the flag at the top of the plot
    QStringList Texts; // the step's notes, in the order they were written
};

// One mark per noted step in view, in step order.
std::vector<TNoteMark> NoteMarks(const TKRVChart &Chart);
// The texts of the marks within a flag's width of pixel X: what the read-out there says.
QStringList NoteTextsNear(const TKRVChart &Chart, double X);
// Where each mark's texts go in a picture: beside its flag, a row lower where the row above
// is taken; none where the plot has no room left.
std::vector<QRect> NoteLabelBoxes(const TKRVChart &Chart, const std::vector<TNoteMark> &Marks);
// Paints the marks; WithTexts also their texts in the boxes above.
void PaintNoteMarks(QPainter &Painter, const TKRVChart &Chart, bool WithTexts);
