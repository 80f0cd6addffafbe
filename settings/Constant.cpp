/*
 * Holds the helpers the program's dialogs share: the per-kind text tables, message boxes with
 * translated buttons, opening addresses, the dialog font, icons and pictures from the program's
 * resources, the hand cursor, and reading a version block out of a program file. The text tables
 * are empty until LoadConstantTables fills them from the string table. FreeConstantTables empties
 * them again. Pictures come from ":/data/<id>"; a missing one throws TResourceError, while a
 * failed decode returns null.
 */
#include "Constant.h"

#include "SvgIcon.h"
#include "TextFormat.h"
#include "resources/Texts.h"
#include "resources/Version.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSysInfo>
#include <QUrl>

#include <turbojpeg.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>

std::array<QString, ValueTokenCount> ValueTokenNames;
std::array<QString, ValueTokenCount> ValueTokenUnits;
std::array<QString, ValueTokenCount> ValueTokenCaptions;
std::array<QString, ValueTokenCount> ValueTokenShortcuts;
std::array<QString, ValueTokenCount> ValueTokenHints;
const std::array<int, ValueTokenCount> ValueTokenImages = {-1, 11, 12, 13, 14, 15, 16, 17, 18};

// The About dialog hides its version line while this is empty.
QString AppVersionText;

namespace {

// The string table gives the empty text for Count: it marks a cell without text.
constexpr TTextId NoText = TTextId::Count;

// One row of text ids per value kind; NoText in a column gives that kind an empty text there.
struct TKindTexts {
    TTextId Name;
    TTextId Unit;
    TTextId Caption;
    TTextId Shortcut;
    TTextId Hint;
};

// The rows must stay in value-kind order, because LoadConstantTables uses the row number as the
// kind.
constexpr std::array<TKindTexts, ValueTokenCount> KindTexts = {{
    {TTextId::ValueNameChannelIndex, TTextId::ValueUnitChannelIndex, NoText, NoText, NoText},
    {TTextId::ValueNameUnLoadVoltage, TTextId::ValueUnitUnLoadVoltage, TTextId::ShowLineCaptionUnLoadVoltage,
     TTextId::ShortcutUnLoadVoltage, TTextId::ShowLineHintUnLoadVoltage},
    {TTextId::ValueNameLoadVoltage, TTextId::ValueUnitLoadVoltage, TTextId::ShowLineCaptionLoadVoltage, NoText,
     TTextId::ShowLineHintLoadVoltage},
    {TTextId::ValueNameUnknow, NoText, TTextId::ShowLineCaptionUnknow, NoText, NoText},
    {TTextId::ValueNameCurrent, TTextId::ValueUnitCurrent, TTextId::ShowLineCaptionCurrent, TTextId::ShortcutCurrent,
     TTextId::ShowLineHintCurrent},
    {TTextId::ValueNameTemperature, TTextId::ValueUnitTemperature, TTextId::ShowLineCaptionTemperature,
     TTextId::ShortcutTemperature, TTextId::ShowLineHintTemperature},
    {TTextId::ValueNameWorkingTime, TTextId::ValueUnitWorkingTime, TTextId::ShowLineCaptionWorkingTime, NoText, NoText},
    {TTextId::ValueNameCapacity, TTextId::ValueUnitCapacity, TTextId::ShowLineCaptionCapacity,
     TTextId::ShortcutCapacity, TTextId::ShowLineHintCapacity},
    {TTextId::ValueNameImpedance, TTextId::ValueUnitImpedance, TTextId::ShowLineCaptionImpedance, NoText, NoText},
}};

// Every box has OK. WithCancel adds Cancel and makes it both the default and the Escape button.
// Any ending other than OK, including closing the window, returns IdCancel, and an empty caption
// gives the application title.
int ShowMessageBox(QWidget *Owner, QMessageBox::Icon Icon, const QString &Text, const QString &Caption, bool WithCancel)
{
    QMessageBox box(Icon, Caption.isEmpty() ? LoadStr(TTextId::AppTitle) : Caption, Text, QMessageBox::Ok, Owner);
    box.button(QMessageBox::Ok)->setText(LoadStr(TTextId::MessageBoxOkCaption));
    // The icon says the kind of message; a screen reader hears it by this name.
    if (auto *icon = box.findChild<QLabel *>(QStringLiteral("qt_msgboxex_icon_label")))
        icon->setAccessibleName(LoadStr(Icon == QMessageBox::Question  ? TTextId::AccessibleIconQuestion
                                        : Icon == QMessageBox::Warning ? TTextId::AccessibleIconWarning
                                                                       : TTextId::AccessibleIconError));
    if (WithCancel) {
        QPushButton *cancel = box.addButton(QMessageBox::Cancel);
        cancel->setText(LoadStr(TTextId::MessageBoxCancelCaption));
        box.setDefaultButton(cancel);
        box.setEscapeButton(cancel);
    } else {
        box.setDefaultButton(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Ok);
    }
    return box.exec() == QMessageBox::Ok ? IdOk : IdCancel;
}

// Resources are addressed by number, so Id 7 opens ":/data/7"; a missing one throws rather than
// returning empty.
QByteArray ReadDataResource(int Id)
{
    QFile file(QStringLiteral(":/data/%1").arg(Id));
    if (!file.open(QIODevice::ReadOnly))
        throw TResourceError("the program carries no data resource " + std::to_string(Id));
    return file.readAll();
}

// tjhandle is a plain pointer, so the decoder handle sits in a unique_ptr<void> whose deleter
// calls tjDestroy on every return path.
struct TDecoderDeleter {
    void operator()(tjhandle Handle) const { tjDestroy(Handle); }
};

// Null when the decoder cannot start, the header does not parse, the image cannot be allocated, or
// decompression reports anything.
std::unique_ptr<QImage> DecodeJpeg(const QByteArray &Bytes)
{
    const std::unique_ptr<void, TDecoderDeleter> decoder(tjInitDecompress());
    if (!decoder)
        return nullptr;
    const auto *data = reinterpret_cast<const unsigned char *>(Bytes.constData());
    const auto size = static_cast<unsigned long>(Bytes.size());
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colorspace = 0;
    if (tjDecompressHeader3(decoder.get(), data, size, &width, &height, &subsampling, &colorspace) != 0)
        return nullptr;
    // In the screen's own pixel format, opaque: drawing it is a copy, where three-byte pixels
    // would be converted at every paint (by Qt's worker threads for a picture this size).
    auto image = std::make_unique<QImage>(width, height, QImage::Format_RGB32);
    if (image->isNull())
        return nullptr;
    // RGB32 keeps each pixel as the 32-bit word 0xffRRGGBB. In memory a little-endian machine
    // therefore holds B, G, R, A and a big-endian one A, R, G, B, and the decoder's pixel format
    // follows that. The row pitch passed is bytesPerLine, so padded rows are honoured.
    const int format = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? TJPF_BGRA : TJPF_ARGB;
    // Warnings count as failures too: a truncated picture would be drawn half grey.
    if (tjDecompress2(decoder.get(), data, size, image->bits(), width, static_cast<int>(image->bytesPerLine()), height,
                      format, 0) != 0)
        return nullptr;
    return image;
}

// A function-local static, created on the first call and empty until UseSystemHandCursor fills it.
std::optional<QCursor> &RegisteredHandCursor()
{
    static std::optional<QCursor> cursor;
    return cursor;
}

} // namespace

void LoadConstantTables()
{
    // Kind k takes row k of KindTexts for each of the five tables.
    for (int kind = 0; kind < ValueTokenCount; ++kind) {
        const TKindTexts &texts = KindTexts[kind];
        ValueTokenNames[kind] = LoadStr(texts.Name);
        ValueTokenUnits[kind] = LoadStr(texts.Unit);
        ValueTokenCaptions[kind] = LoadStr(texts.Caption);
        ValueTokenShortcuts[kind] = LoadStr(texts.Shortcut);
        ValueTokenHints[kind] = LoadStr(texts.Hint);
    }
}

void FreeConstantTables()
{
    // Each string is replaced with the empty string; the arrays keep their size.
    for (auto *table :
         {&ValueTokenNames, &ValueTokenUnits, &ValueTokenCaptions, &ValueTokenShortcuts, &ValueTokenHints})
        table->fill(QString());
}

void ShowWarning(QWidget *Owner, const QString &Text, const QString &Caption)
{
    ShowMessageBox(Owner, QMessageBox::Warning, Text, Caption, false);
}

void ShowError(QWidget *Owner, const QString &Text, const QString &Caption)
{
    ShowMessageBox(Owner, QMessageBox::Critical, Text, Caption, false);
}

// True when the system opened the address; otherwise the user sees a warning naming the address,
// and false is returned.
bool OpenAddress(QWidget *Owner, const QString &Address)
{
    if (QDesktopServices::openUrl(QUrl(Address)))
        return true;
    ShowWarning(Owner, FormatText(LoadStr(TTextId::AddressOpenFailed), {Address}), LoadStr(TTextId::AppTitle));
    return false;
}

int AskOkCancel(QWidget *Owner, const QString &Text, const QString &Caption)
{
    return ShowMessageBox(Owner, QMessageBox::Question, Text, Caption, true);
}

QFont DialogFont()
{
    // "宋体" where installed, else the system's CJK font, at 12 pixels. Each question asks the
    // font configuration anew, so the answer is kept for the windows that come later.
    static const QString family = [] {
        if (QFontDatabase::hasFamily(QStringLiteral("宋体")))
            return QStringLiteral("宋体");
        return QFontDatabase::hasFamily(QStringLiteral("WenQuanYi Micro Hei")) ? QStringLiteral("WenQuanYi Micro Hei")
                                                                               : QString();
    }();
    // An empty family, when neither font is installed, keeps the default QFont; the 12-pixel size
    // is set in either case.
    QFont font = family.isEmpty() ? QFont() : QFont(family);
    font.setPixelSize(12);
    return font;
}

// Index 4 is read from ":/icons/4.svg"; a missing file gives a null icon instead of an error.
QIcon LoadAppIcon(int Index)
{
    const QString path = QStringLiteral(":/icons/%1.svg").arg(Index);
    if (!QFile::exists(path))
        return {};
    return MakeSvgIcon(path);
}

std::unique_ptr<QImage> LoadResourceJpeg(int Id) { return DecodeJpeg(ReadDataResource(Id)); }

std::unique_ptr<QImage> LoadResourceGif(int Id)
{
    // The resource's bytes are read as GIF through an in-memory buffer, and only the first image
    // is taken. A missing resource throws from ReadDataResource, and undecodable bytes give null.
    QByteArray bytes = ReadDataResource(Id);
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer, "gif");
    auto image = std::make_unique<QImage>(reader.read());
    if (image->isNull())
        return nullptr;
    return image;
}

void UseSystemHandCursor()
{
    // Qt's pointing hand is already the platform's own hand cursor.
    RegisteredHandCursor() = QCursor(Qt::PointingHandCursor);
}

// Whether the cursor was registered or not, the result is the pointing hand.
QCursor HandPointCursor() { return RegisteredHandCursor().value_or(QCursor(Qt::PointingHandCursor)); }

// Version is filled only on success; the result is false when the file cannot be opened or holds
// no complete block.
bool ReadFileVersion(const QString &FileName, TFileVersion &Version)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray contents;
    qint64 length = file.size();
    // An empty file is never mapped; reading it whole gives no bytes, so end equals begin and the
    // search below finds nothing.
    const uchar *begin = length > 0 ? file.map(0, length) : nullptr;
    if (begin == nullptr) {
        // Not every file maps (pipes, some file systems); read it whole then.
        contents = file.readAll();
        begin = reinterpret_cast<const uchar *>(contents.constData());
        length = contents.size();
    }
    const uchar *end = begin + length;

    const auto marker = ProgramVersionBlock().first<VersionMarkerSize>();
    // The running program's own file holds its block where the program was loaded from; any
    // other file is scanned.
    const std::optional<std::int64_t> own = ProgramVersionBlockOffset();
    const bool ownPlace = own && *own >= 0 && *own + static_cast<std::int64_t>(VersionBlockSize) <= length &&
                          std::equal(marker.begin(), marker.end(), begin + *own);
    const uchar *hit = ownPlace
                           ? begin + *own
                           : std::search(begin, end, std::boyer_moore_horspool_searcher(marker.begin(), marker.end()));
    // When nothing is found, search returns end and the distance is 0. A marker in the last 15
    // bytes also fails here, since its two words would run past the end.
    if (end - hit < static_cast<std::ptrdiff_t>(VersionBlockSize))
        return false;

    const auto word = [hit](int Offset) {
        const uchar *p = hit + VersionMarkerSize + Offset;
        return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
    };
    const std::uint32_t most = word(0);
    const std::uint32_t least = word(4);
    // Each word is read little-endian. For example, most = 0x00020005 gives major 2 and minor 5,
    // and least = 0x0001000A gives release 1 and build 10.
    Version = {static_cast<int>(most >> 16), static_cast<int>(most & 0xFFFF), static_cast<int>(least >> 16),
               static_cast<int>(least & 0xFFFF)};
    return true;
}

QString FormatFileVersion(const QString &FileName)
{
    TFileVersion version;
    // An unreadable version gives the empty string instead of a formatted one.
    if (!ReadFileVersion(FileName, version))
        return {};
    // The format's four conversions take the numbers in the order major, minor, release, build.
    return QString::asprintf(LoadStr(TTextId::AppVersionFormat).toUtf8().constData(), version.Major, version.Minor,
                             version.Release, version.Build);
}

// The file is the running program's own, so the block can be found at its offset without a scan
// whenever the platform gives that offset.
QString FormatAppVersion() { return FormatFileVersion(QCoreApplication::applicationFilePath()); }
