#pragma once
// A stored recording as a full-precision CSV text: a header line, then one line per channel
// frame with the ISO 8601 wall-clock time (UTC, milliseconds), the channel number, its
// description, volts with three decimals, mA, minutes, mAh, the temperature, the state and the
// notes put at that step (on the first line of their step, or the first after it; the last line
// takes those after the last step; several joined by " / "). UTF-8, CR LF after every line; a
// text with a comma, a quote or a line break is quoted.
#include "RecordingTypes.h"

#include <QByteArray>

class QIODevice;

extern const QByteArray FullCsvHeader;

// Text as a CSV field: quoted, with its quotes doubled, when it holds a comma, a quote or a line break.
QByteArray CsvField(const QString &Text);
QByteArray FullCsvLine(const TRecordedFrame &Frame, const TRecordingInfo &Info, const QString &Note = {});
// False when the device refused a write.
bool WriteFullCsv(const TStoredRecording &Recording, QIODevice &Device);
