/*
 * Turns a stored recording into CSV bytes. CsvField quotes text fields, and FullCsvLine formats
 * one frame with its channel's description and a note text. WriteFullCsv sorts the notes by step
 * and walks the frames, attaching each note to the first frame at or after its step. It writes the
 * output in chunks of about 64 KiB and stops at the first short write.
 */
#include "FullCsv.h"

#include <QDateTime>
#include <QIODevice>
#include <QStringList>

#include <algorithm>
#include <cstdio>

const QByteArray FullCsvHeader = QByteArrayLiteral("Time,#,Description,V,mA,min,mAh,\xC2\xB0"
                                                   "C,State,Note");

QByteArray CsvField(const QString &Text)
{
    QByteArray utf8 = Text.toUtf8();
    if (!utf8.contains(',') && !utf8.contains('"') && !utf8.contains('\n') && !utf8.contains('\r'))
        return utf8;
    utf8.replace('"', "\"\"");
    return '"' + utf8 + '"';
}

namespace {

const char *StateText(std::uint8_t State)
{
    switch (State) {
    case 1:
        return "idle";
    case 2:
        return "charging";
    default:
        return "unknown";
    }
}

} // namespace

QByteArray FullCsvLine(const TRecordedFrame &Frame, const TRecordingInfo &Info, const QString &Note)
{
    QByteArray line = QDateTime::fromMSecsSinceEpoch(Frame.WallMs, Qt::UTC).toString(Qt::ISODateWithMs).toLatin1();
    char numbers[96];
    // The channel is shown counting from 1, so channel 0 prints as 1.
    std::snprintf(numbers, sizeof numbers, ",%u,", unsigned(Frame.Channel) + 1);
    line += numbers;
    // A channel beyond the recorded ones gets an empty description field.
    if (Frame.Channel < RecordedChannels)
        line += CsvField(Info.Descriptions[Frame.Channel]);
    // Volts come from millivolts with three decimals, so 1385 mV prints as 1.385.
    const int n = std::snprintf(numbers, sizeof numbers, ",%u.%03u,%u,%u,%u,%u,%s", Frame.MilliVolts / 1000u,
                                Frame.MilliVolts % 1000u, unsigned(Frame.MilliAmps), unsigned(Frame.Minutes),
                                unsigned(Frame.MilliAmpHours), unsigned(Frame.Temperature), StateText(Frame.State));
    line.append(numbers, n);
    line += ',';
    line += CsvField(Note);
    return line;
}

bool WriteFullCsv(const TStoredRecording &Recording, QIODevice &Device)
{
    QByteArray chunk = FullCsvHeader + "\r\n";
    std::vector<TNote> notes = Recording.Notes;
    // stable_sort keeps notes of one step in their stored order when they are joined.
    std::stable_sort(notes.begin(), notes.end(), [](const TNote &A, const TNote &B) { return A.Step < B.Step; });
    auto nextNote = notes.cbegin();
    QStringList here;
    for (std::size_t i = 0; i < Recording.Frames.size(); ++i) {
        const TRecordedFrame &frame = Recording.Frames[i];
        const bool last = i + 1 == Recording.Frames.size();
        here.clear();
        // The last frame takes every remaining note, even those whose step is later than its own.
        for (; nextNote != notes.cend() && (last || nextNote->Step <= frame.Step); ++nextNote)
            here << nextNote->Text;
        chunk += FullCsvLine(frame, Recording.Info, here.join(QStringLiteral(" / ")));
        chunk += "\r\n";
        if (chunk.size() >= 1 << 16) {
            if (Device.write(chunk) != chunk.size())
                return false;
            chunk.clear();
        }
    }
    return Device.write(chunk) == chunk.size();
}
