/*
 * Collects the notes at the steps in view and paints them as lines, flags and, in pictures, text
 * boxes. NoteMarks walks the chart's notes in list order, drops those outside the time range, and
 * adds a note to the previous mark when it has the same step, so notes of one step merge only when
 * they are neighbours in the list. NoteTextsNear, NoteLabelBoxes and PaintNoteMarks all start from
 * these marks. NoteLabelBoxes stacks the shortened texts below the flags in rows, each box taking
 * the first row with room.
 */
#include "ChartNotes.h"

#include "KRVChart.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr int FlagWidth = 10;
constexpr int FlagHeight = 8;
constexpr int LabelPadding = 3;
// Several notes of one step read as one text.
const QString NoteJoin = QStringLiteral(" / ");

// The width is at least 40 px: a 900 px plot gives 300 px, and a 90 px plot still gives 40 px.
// Text beyond it is cut with an ellipsis at the right.
QString LabelText(const TKRVChart &Chart, const TNoteMark &Mark)
{
    // A long note takes at most a third of the plot, so that its neighbours keep a place.
    const int room = std::max(4 * FlagWidth, Chart.PlotRect().width() / 3);
    return QFontMetrics(Chart.font()).elidedText(Mark.Texts.join(NoteJoin), Qt::ElideRight, room);
}

} // namespace

std::vector<TNoteMark> NoteMarks(const TKRVChart &Chart)
{
    std::vector<TNoteMark> marks;
    // Without a notes list there are no marks.
    if (!Chart.Notes)
        return marks;
    const QCPRange view = Chart.TimeAxis()->range();
    const QRect plot = Chart.PlotRect();
    for (const TNote &note : *Chart.Notes) {
        // Both ends of the time range count as in view.
        if (double(note.Step) < view.lower || double(note.Step) > view.upper)
            continue;
        if (!marks.empty() && marks.back().Step == note.Step) {
            marks.back().Texts << note.Text;
            continue;
        }
        TNoteMark mark;
        mark.Step = note.Step;
        mark.X = Chart.TimeAxis()->coordToPixel(double(note.Step));
        // The flag starts at the line's rounded pixel and reaches FlagWidth to the right.
        mark.Flag = QRect(int(std::lround(mark.X)), plot.top(), FlagWidth, FlagHeight);
        mark.Texts << note.Text;
        marks.push_back(std::move(mark));
    }
    return marks;
}

QStringList NoteTextsNear(const TKRVChart &Chart, double X)
{
    QStringList texts;
    // Every mark within FlagWidth on either side counts, so neighbouring marks can add texts
    // together.
    for (const TNoteMark &mark : NoteMarks(Chart))
        if (std::abs(mark.X - X) <= FlagWidth)
            texts << mark.Texts;
    return texts;
}

std::vector<QRect> NoteLabelBoxes(const TKRVChart &Chart, const std::vector<TNoteMark> &Marks)
{
    const QFontMetrics metrics(Chart.font());
    const QRect plot = Chart.PlotRect();
    const int rowHeight = metrics.height() + 2 * LabelPadding;
    std::vector<int> rowEnds; // right edge of the last box in each row
    std::vector<QRect> boxes;
    for (const TNoteMark &mark : Marks) {
        const QSize size(metrics.horizontalAdvance(LabelText(Chart, mark)) + 2 * LabelPadding, rowHeight);
        // The box starts 2 px right of the flag.
        int left = mark.Flag.right() + 2;
        // Near the plot's right end the text goes left of the line.
        if (left + size.width() > plot.right())
            left = std::max(plot.left(), int(std::lround(mark.X)) - 2 - size.width());
        std::size_t row = 0;
        // The first row whose last box ends left of this one gets it; otherwise a new row is
        // opened below.
        while (row < rowEnds.size() && rowEnds[row] >= left)
            ++row;
        const int top = plot.top() + FlagHeight + 2 + int(row) * rowHeight;
        // A box that would reach below the plot is empty but still added, so boxes[i] stays paired
        // with Marks[i].
        if (top + rowHeight > plot.bottom()) {
            boxes.emplace_back();
            continue;
        }
        if (row == rowEnds.size())
            rowEnds.push_back(0);
        rowEnds[row] = left + size.width();
        boxes.emplace_back(QPoint(left, top), size);
    }
    return boxes;
}

void PaintNoteMarks(QPainter &Painter, const TKRVChart &Chart, bool WithTexts)
{
    const std::vector<TNoteMark> marks = NoteMarks(Chart);
    if (marks.empty())
        return;
    const QRect plot = Chart.PlotRect();
    Painter.save();
    // Antialiasing is off so the 1 px lines fall on whole pixels.
    Painter.setRenderHint(QPainter::Antialiasing, false);
    QColor line = NoteMarkColor;
    // The line is partly see-through; the flag keeps the full colour.
    line.setAlpha(160);
    for (const TNoteMark &mark : marks) {
        Painter.setPen(QPen(line, 1));
        Painter.drawLine(QPointF(mark.X, plot.top()), QPointF(mark.X, plot.bottom()));
        Painter.fillRect(mark.Flag, NoteMarkColor);
    }
    if (WithTexts) {
        Painter.setFont(Chart.font());
        const std::vector<QRect> boxes = NoteLabelBoxes(Chart, marks);
        for (std::size_t i = 0; i < marks.size(); ++i) {
            if (boxes[i].isEmpty())
                continue;
            Painter.setPen(QPen(NoteMarkColor, 1));
            // Nearly opaque white, so the chart lines under a label still show faintly.
            Painter.setBrush(QColor(255, 255, 255, 235));
            // Shrunk by a pixel so the 1 px frame lies inside the box.
            Painter.drawRect(boxes[i].adjusted(0, 0, -1, -1));
            Painter.setPen(ChartTextColor);
            Painter.drawText(boxes[i].adjusted(LabelPadding, 0, -LabelPadding, 0), Qt::AlignVCenter | Qt::AlignLeft,
                             LabelText(Chart, marks[i]));
        }
    }
    Painter.restore();
}
