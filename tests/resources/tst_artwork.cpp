// The artwork compiled into the program: icons that draw and differ, a logo that Qt's GIF reader
// takes, battery pictures that libjpeg-turbo takes, and the tool's GIF encoder against both Qt's
// reader and a strict reading of its code stream.
#include "tools/artwork/GifWriter.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QResource>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QtTest>

#include <turbojpeg.h>

#include <cstdlib>
#include <vector>

namespace {

// Icons are numbered 0 to 28, and iconsDrawAndDiffer checks that number 29 does not exist.
constexpr int IconCount = 29;

// A missing resource reads as an empty array, which the callers check or compare against.
QByteArray ReadResource(const QString &Path)
{
    QFile File(Path);
    return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
}

QImage RenderIcon(int Number)
{
    QSvgRenderer Renderer(QStringLiteral(":/icons/%1.svg").arg(Number));
    // A transparent 16 × 16 canvas, so pixels the drawing leaves out keep alpha 0.
    QImage Icon(16, 16, QImage::Format_ARGB32);
    Icon.fill(Qt::transparent);
    QPainter Painter(&Icon);
    Renderer.render(&Painter);
    return Icon;
}

// The largest absolute difference over red, green, blue and alpha, from 0 to 255. For
// (10,20,30,255) against (15,20,0,255) it is 30.
int ChannelDistance(QRgb A, QRgb B)
{
    return std::max({std::abs(qRed(A) - qRed(B)), std::abs(qGreen(A) - qGreen(B)), std::abs(qBlue(A) - qBlue(B)),
                     std::abs(qAlpha(A) - qAlpha(B))});
}

// Mean of the largest channel difference per pixel.
double MeanDistance(const QImage &A, const QImage &B)
{
    // Both are read over the first image's size, so the second must be at least as large. The
    // result is a mean from 0 to 255.
    const QImage Left = A.convertToFormat(QImage::Format_ARGB32), Right = B.convertToFormat(QImage::Format_ARGB32);
    double Sum = 0;
    for (int Y = 0; Y < Left.height(); ++Y)
        for (int X = 0; X < Left.width(); ++X)
            Sum += ChannelDistance(Left.pixel(X, Y), Right.pixel(X, Y));
    return Sum / (Left.width() * Left.height());
}

// Decodes through libjpeg-turbo, as the program does; a null picture when it refuses.
QImage DecodeJpeg(const QByteArray &Jpeg, QSize *HeaderSize = nullptr)
{
    tjhandle Decoder = tjInitDecompress();
    const auto *Data = reinterpret_cast<const unsigned char *>(Jpeg.constData());
    int Width = 0, Height = 0, Sampling = 0, Colourspace = 0;
    QImage Picture;
    // The header is read first for the size. HeaderSize is set even when the pixel decode fails
    // later.
    if (tjDecompressHeader3(Decoder, Data, Jpeg.size(), &Width, &Height, &Sampling, &Colourspace) == 0) {
        if (HeaderSize)
            *HeaderSize = QSize(Width, Height);
        // Qt pads each line to four bytes, so the line length goes to libjpeg-turbo as the pitch.
        // 69 pixels × 3 bytes are 207, padded to 208.
        Picture = QImage(Width, Height, QImage::Format_RGB888);
        if (tjDecompress2(Decoder, Data, Jpeg.size(), Picture.bits(), Width, int(Picture.bytesPerLine()), Height,
                          TJPF_RGB, TJFLAG_ACCURATEDCT) != 0)
            Picture = QImage();
    }
    // The handle is freed on every path, including a refused header.
    tjDestroy(Decoder);
    return Picture;
}

// The frame markers (SOF0 to SOF15, without DHT, JPG and DAC) met before the scan starts.
QList<int> FrameMarkers(const QByteArray &Jpeg)
{
    QList<int> Markers;
    // Starts past the 2-byte start-of-image marker.
    qsizetype Pos = 2;
    // Each segment starts with 0xFF. The walk stops at the start of scan (0xDA), on a byte that is
    // not 0xFF, or when fewer than four bytes remain.
    while (Pos + 4 <= Jpeg.size() && uchar(Jpeg[Pos]) == 0xFF) {
        const int Marker = uchar(Jpeg[Pos + 1]);
        if (Marker == 0xDA)
            break;
        if (Marker >= 0xC0 && Marker <= 0xCF && Marker != 0xC4 && Marker != 0xC8 && Marker != 0xCC)
            Markers.append(Marker);
        // The big-endian length counts its own two bytes but not the marker. Length bytes 00 11
        // move Pos on by 2 + 17 = 19.
        Pos += 2 + (uchar(Jpeg[Pos + 2]) << 8 | uchar(Jpeg[Pos + 3]));
    }
    return Markers;
}

QImage DecodeGif(const QByteArray &Gif)
{
    QBuffer Buffer;
    Buffer.setData(Gif);
    QImageReader Reader(&Buffer, "gif");
    return Reader.read();
}

// Reads the image data of a one-image GIF as a strict decoder would: every code at the width the
// format prescribes, and the end code exactly where the data stop. Returns the indexes, or sets
// Error.
QByteArray ReadCodeStream(const QByteArray &Gif, QString &Error)
{
    // Past the end Byte returns -1. No read goes out of range, and every comparison with an
    // expected byte fails.
    const auto Byte = [&](qsizetype Pos) { return Pos < Gif.size() ? int(uchar(Gif[Pos])) : -1; };
    const int Flags = Byte(10);
    // 13 bytes of header and screen descriptor, then the global table when bit 7 of byte 10 is
    // set. It holds 3 × (2 << n) bytes, n being the low three bits: n = 2 gives 8 colours, 24
    // bytes.
    qsizetype Pos = 13 + ((Flags & 0x80) ? 3 * (2 << (Flags & 7)) : 0);
    // The image descriptor must follow the table directly, with no extension blocks, and its
    // local-table flag must be clear.
    if (Byte(Pos) != 0x2C || (Byte(Pos + 9) & 0x80)) {
        Error = "no image descriptor after the global table";
        return {};
    }
    Pos += 10;
    const int MinBits = Byte(Pos++);
    QByteArray Data;
    // Sub-blocks are a length byte and that many data bytes; a zero length ends them. A -1 past
    // the end also ends the loop, and the trailer check then fails.
    for (int Length = Byte(Pos++); Length > 0; Length = Byte(Pos++)) {
        Data += Gif.mid(Pos, Length);
        Pos += Length;
    }
    // The trailer must be the very last byte.
    if (Byte(Pos) != 0x3B || Pos + 1 != Gif.size()) {
        Error = "no trailer right after the image data";
        return {};
    }

    // With MinBits 2, Clear is 4, End is 5, the first free code is 6 and codes start 3 bits wide.
    const int Clear = 1 << MinBits, End = Clear + 1;
    std::vector<QByteArray> Table(4096);
    for (int I = 0; I < Clear; ++I)
        Table[I] = QByteArray(1, char(I));
    int Width = MinBits + 1, Next = End + 1, Previous = -1;
    qsizetype Bit = 0;
    QByteArray Out;
    for (;;) {
        if (Bit + Width > Data.size() * 8) {
            Error = QStringLiteral("data end before the end code, at bit %1").arg(Bit);
            return {};
        }
        int Code = 0;
        // Codes are packed least significant bit first across byte boundaries.
        for (int I = 0; I < Width; ++I, ++Bit)
            Code |= ((uchar(Data[Bit / 8]) >> (Bit % 8)) & 1) << I;
        // A clear code empties the dictionary back to the literals and restarts the width.
        if (Code == Clear) {
            Width = MinBits + 1;
            Next = End + 1;
            Previous = -1;
            continue;
        }
        if (Code == End)
            break;
        QByteArray Entry;
        // Right after a clear only a literal is allowed.
        if (Previous < 0 && Code < Clear) {
            Entry = Table[Code];
        } else if (Previous >= 0 && Code < Next && Code != Clear && Code != End) {
            Entry = Table[Code];
            Table[Next++] = Table[Previous] + Entry[0];
        } else if (Previous >= 0 && Code == Next && Next < 4096) {
            Entry = Table[Previous] + Table[Previous][0];
            Table[Next++] = Entry;
        } else {
            Error = QStringLiteral("code %1 not in the table at bit %2").arg(Code).arg(Bit);
            return {};
        }
        // The width grows once Next reaches 2^Width, up to 12 bits. With MinBits 2, Next reaching
        // 8 moves from 3 to 4 bits.
        if (Next >= (1 << Width) && Width < 12)
            ++Width;
        Out += Entry;
        Previous = Code;
    }
    // The end code must lie in the last data byte. Out is still returned, so callers check Error
    // first.
    if ((Bit + 7) / 8 != Data.size())
        Error = "bytes left after the end code";
    return Out;
}

QByteArray IndexesOf(const QImage &Indexed)
{
    QByteArray Indexes;
    for (int Y = 0; Y < Indexed.height(); ++Y)
        Indexes.append(reinterpret_cast<const char *>(Indexed.constScanLine(Y)), Indexed.width());
    return Indexes;
}

QImage RandomIndexed(int Width, int Height, int Colours, quint32 Seed)
{
    QRandomGenerator Random(Seed);
    QImage Image(Width, Height, QImage::Format_Indexed8);
    QList<QRgb> Table;
    for (int I = 0; I < Colours; ++I)
        Table.append(qRgb(I, 255 - I, (I * 37) & 0xFF));
    Image.setColorTable(Table);
    for (int Y = 0; Y < Height; ++Y)
        for (int X = 0; X < Width; ++X)
            Image.scanLine(Y)[X] = uchar(Random.bounded(Colours));
    return Image;
}

} // namespace

class TArtworkTest : public QObject
{
    Q_OBJECT

private slots:
    void iconsDrawAndDiffer();
    void logoIsAGifOfItsSize();
    void statePicturesAreBaselineJpegs();
    void gifEncoderRoundTrips_data();
    void gifEncoderRoundTrips();
    void gifCodeStreamEndsCleanlyAtEveryLength();
    void gifEncoderRefusesWhatItCannotWrite();
    void toolDrawsThePicturesInTheTree();
    void iconPicturesToolWritesOrRefuses_data();
    void iconPicturesToolWritesOrRefuses();
};

void TArtworkTest::iconsDrawAndDiffer()
{
    QList<QImage> Icons;
    for (int N = 0; N < IconCount; ++N) {
        const QString Path = QStringLiteral(":/icons/%1.svg").arg(N);
        QVERIFY2(QFile::exists(Path), qPrintable(Path));
        QSvgRenderer Renderer(Path);
        QVERIFY2(Renderer.isValid(), qPrintable(Path));
        QCOMPARE(Renderer.viewBox(), QRect(0, 0, 16, 16));

        const QImage Icon = RenderIcon(N);
        int Covered = 0;
        QSet<QRgb> Colours;
        // An icon must cover at least 40 of its 256 pixels with alpha over 128, in at least two
        // colours.
        for (int Y = 0; Y < 16; ++Y)
            for (int X = 0; X < 16; ++X)
                if (qAlpha(Icon.pixel(X, Y)) > 128) {
                    ++Covered;
                    Colours.insert(Icon.pixel(X, Y));
                }
        QVERIFY2(Covered >= 40, qPrintable(QStringLiteral("icon %1 covers %2 pixels").arg(N).arg(Covered)));
        QVERIFY2(Colours.size() >= 2, qPrintable(QStringLiteral("icon %1 is one colour").arg(N)));

        // The pixels the build rendered for the tool bars are the drawing's.
        const QResource Built(QStringLiteral(":/icons/16/%1.argb").arg(N));
        QVERIFY2(Built.isValid(), qPrintable(QStringLiteral("icon %1 has no 16 px pixels").arg(N)));
        const QByteArray Pixels = Built.uncompressedData();
        QCOMPARE(Pixels.size(), 16 * 16 * 4);
        // The built pixels are premultiplied. After conversion to straight ARGB32 they must equal
        // the renderer's picture exactly.
        const QImage Prerendered(reinterpret_cast<const uchar *>(Pixels.constData()), 16, 16,
                                 QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(Prerendered.convertToFormat(QImage::Format_ARGB32), Icon);
        Icons.append(Icon);
    }
    QVERIFY(!QFile::exists(QStringLiteral(":/icons/%1.svg").arg(IconCount)));

    // Told apart at toolbar size: at least a dozen pixels clearly differ.
    for (int A = 0; A < IconCount; ++A)
        for (int B = A + 1; B < IconCount; ++B) {
            int Differing = 0;
            for (int Y = 0; Y < 16; ++Y)
                for (int X = 0; X < 16; ++X)
                    Differing += ChannelDistance(Icons[A].pixel(X, Y), Icons[B].pixel(X, Y)) > 64;
            QVERIFY2(Differing >= 12, qPrintable(QStringLiteral("icons %1 and %2 look alike").arg(A).arg(B)));
        }
}

void TArtworkTest::logoIsAGifOfItsSize()
{
    // The resource name has no extension, so the reader must tell the format from its content.
    QImageReader Reader(QStringLiteral(":/data/0"));
    QCOMPARE(Reader.format(), QByteArray("gif"));
    const QImage Logo = Reader.read();
    QVERIFY2(!Logo.isNull(), qPrintable(Reader.errorString()));
    QCOMPARE(Logo.size(), QSize(300, 73));

    int Inked = 0;
    bool Green = false;
    for (int Y = 0; Y < Logo.height(); ++Y)
        for (int X = 0; X < Logo.width(); ++X) {
            const QRgb Pixel = Logo.pixel(X, Y);
            Inked += qGray(Pixel) < 128;
            Green |= qGreen(Pixel) > qRed(Pixel) + 60 && qGreen(Pixel) > qBlue(Pixel) + 30;
        }
    // More than one twentieth of the 300 × 73 pixels, that is over 1095, must be dark.
    QVERIFY2(Inked > Logo.width() * Logo.height() / 20, "the logo is nearly blank");
    QVERIFY(Green);

    // The program's JPEG loader must refuse the logo rather than draw rubbish.
    QVERIFY(DecodeJpeg(ReadResource(QStringLiteral(":/data/0"))).isNull());
}

void TArtworkTest::statePicturesAreBaselineJpegs()
{
    for (const int Number : {1, 2}) {
        const QByteArray Jpeg = ReadResource(QStringLiteral(":/data/%1").arg(Number));
        QVERIFY2(!Jpeg.isEmpty(), qPrintable(QStringLiteral("no data resource %1").arg(Number)));
        // Exactly one frame marker, and that one is SOF0, which libjpeg-turbo reads as a baseline
        // picture.
        QCOMPARE(FrameMarkers(Jpeg), QList<int>{0xC0});
        QSize HeaderSize;
        const QImage Picture = DecodeJpeg(Jpeg, &HeaderSize);
        QCOMPARE(HeaderSize, QSize(69, 123));
        QVERIFY(!Picture.isNull());

        int MostChroma = 0, Saturated = 0, Green = 0;
        for (int Y = 0; Y < Picture.height(); ++Y)
            for (int X = 0; X < Picture.width(); ++X) {
                const QRgb P = Picture.pixel(X, Y);
                const int Chroma = std::max({qRed(P), qGreen(P), qBlue(P)}) - std::min({qRed(P), qGreen(P), qBlue(P)});
                MostChroma = std::max(MostChroma, Chroma);
                Saturated += Chroma > 100;
                Green += qGreen(P) > qRed(P) + 60 && qGreen(P) > qBlue(P) + 30;
            }
        if (Number == 1) {
            // A chroma of up to 8 leaves room for the JPEG's colour noise on a grey picture.
            QVERIFY2(MostChroma <= 8, qPrintable(QStringLiteral("grey battery has chroma %1").arg(MostChroma)));
        } else {
            // More than a tenth of the 69 × 123 pixels, that is over 848, must be strongly
            // coloured.
            QVERIFY2(Saturated > Picture.width() * Picture.height() / 10, "coloured battery is pale");
            QVERIFY2(Green > 300, "coloured battery holds no green charge");
        }
    }
    QVERIFY(!QFile::exists(QStringLiteral(":/data/3")));
}

void TArtworkTest::gifEncoderRoundTrips_data()
{
    QTest::addColumn<QImage>("Picture");
    QTest::newRow("two colours") << RandomIndexed(37, 23, 2, 1);
    QTest::newRow("seven colours, table padded to eight") << RandomIndexed(64, 48, 7, 2);
    QTest::newRow("256 colours") << RandomIndexed(256, 64, 256, 3);
    QTest::newRow("one colour, table padded to two") << RandomIndexed(10, 10, 1, 4);
    QTest::newRow("one pixel") << RandomIndexed(1, 1, 3, 5);
    // 15000 pixels of noise fill the 4096-code dictionary several times, so it must be cleared and
    // started again.
    QTest::newRow("wider than 4096 codes") << RandomIndexed(5000, 3, 256, 6);

    // Long runs grow long strings and fill the dictionary slowly, then it starts anew.
    QImage Bands = RandomIndexed(700, 300, 5, 7);
    for (int Y = 0; Y < Bands.height(); ++Y)
        for (int X = 0; X < Bands.width(); ++X)
            Bands.scanLine(Y)[X] = uchar((X / 97 + Y / 13) % 5);
    QTest::newRow("long runs") << Bands;
}

void TArtworkTest::gifEncoderRoundTrips()
{
    QFETCH(QImage, Picture);
    const QByteArray Gif = EncodeGif(Picture);
    QVERIFY(Gif.startsWith("GIF89a"));

    const QImage Decoded = DecodeGif(Gif);
    QCOMPARE(Decoded.size(), Picture.size());
    // Both are compared as RGB32, since the reader may return another format than the indexed
    // original.
    QCOMPARE(Decoded.convertToFormat(QImage::Format_RGB32), Picture.convertToFormat(QImage::Format_RGB32));

    QString Error;
    // Qt's reader may tolerate what a strict decoder does not, so the code stream is also read
    // strictly and must give the same indexes.
    const QByteArray Indexes = ReadCodeStream(Gif, Error);
    QVERIFY2(Error.isEmpty(), qPrintable(Error));
    QCOMPARE(Indexes, IndexesOf(Picture));
}

void TArtworkTest::gifCodeStreamEndsCleanlyAtEveryLength()
{
    // The end code must be written at the width the decoder has reached by then, whatever the
    // number of codes before it.
    for (const int Colours : {2, 16}) {
        // Every length from 1 to 2500 pixels in one row, seeded by the length, puts the end code
        // at every possible code count and width.
        for (int Length = 1; Length <= 2500; ++Length) {
            const QImage Picture = RandomIndexed(Length, 1, Colours, quint32(Length));
            QString Error;
            const QByteArray Indexes = ReadCodeStream(EncodeGif(Picture), Error);
            QVERIFY2(Error.isEmpty(),
                     qPrintable(QStringLiteral("%1 pixels, %2 colours: %3").arg(Length).arg(Colours).arg(Error)));
            QCOMPARE(Indexes, IndexesOf(Picture));
        }
    }
}

void TArtworkTest::gifEncoderRefusesWhatItCannotWrite()
{
    // A null picture, a picture that is not indexed, and an index past the colour table all give
    // an empty result.
    QVERIFY(EncodeGif(QImage()).isEmpty());
    QImage Rgb(4, 4, QImage::Format_RGB32);
    Rgb.fill(Qt::red);
    QVERIFY(EncodeGif(Rgb).isEmpty());

    QImage Stray = RandomIndexed(4, 4, 3, 8);
    Stray.scanLine(2)[1] = 3; // one past the colour table
    QVERIFY(EncodeGif(Stray).isEmpty());
}

void TArtworkTest::toolDrawsThePicturesInTheTree()
{
    QTemporaryDir Out;
    QVERIFY(Out.isValid());
    QProcess Tool;
    // KRV_ARTWORK_TOOL is the tool's path, given by the build; the tool writes its pictures into
    // the one directory named.
    Tool.start(QStringLiteral(KRV_ARTWORK_TOOL), {Out.path()});
    QVERIFY(Tool.waitForFinished(60000));
    QCOMPARE(Tool.exitStatus(), QProcess::NormalExit);
    QCOMPARE(Tool.exitCode(), 0);

    const auto FileBytes = [&](const char *Name) {
        QFile File(Out.filePath(QString::fromLatin1(Name)));
        return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
    };
    // Small drawing differences between library versions are allowed, a changed drawing is not.
    const QImage Logo = DecodeGif(FileBytes("logo.gif"));
    QCOMPARE(Logo.size(), QSize(300, 73));
    // The drawn logo may differ from the compiled one by less than 1 on average, the JPEGs by less
    // than 1.5.
    QVERIFY(MeanDistance(Logo, DecodeGif(ReadResource(QStringLiteral(":/data/0")))) < 1.0);
    const QImage Grey = DecodeJpeg(FileBytes("battery-grey.jpg"));
    QCOMPARE(Grey.size(), QSize(69, 123));
    QVERIFY(MeanDistance(Grey, DecodeJpeg(ReadResource(QStringLiteral(":/data/1")))) < 1.5);
    const QImage Colour = DecodeJpeg(FileBytes("battery-colour.jpg"));
    QCOMPARE(Colour.size(), QSize(69, 123));
    QVERIFY(MeanDistance(Colour, DecodeJpeg(ReadResource(QStringLiteral(":/data/2")))) < 1.5);

    // Without an output directory the tool must exit with 2.
    Tool.start(QStringLiteral(KRV_ARTWORK_TOOL), {});
    QVERIFY(Tool.waitForFinished(60000));
    QCOMPARE(Tool.exitCode(), 2);
}

// The build step behind the icons' 16 px pixels: a drawing it cannot render as asked fails the
// build instead of leaving pixels the engine would take.
void TArtworkTest::iconPicturesToolWritesOrRefuses_data()
{
    QTest::addColumn<QByteArray>("Drawing");
    QTest::addColumn<QString>("Size");
    QTest::addColumn<int>("ExitCode");
    // Icon 6 serves as a drawing known to be square.
    const QByteArray Square = ReadResource(QStringLiteral(":/icons/6.svg"));
    const QByteArray Wide = "<svg xmlns='http://www.w3.org/2000/svg' width='32' height='16'>"
                            "<rect width='32' height='16' fill='red'/></svg>";
    QTest::newRow("square drawing") << Square << QStringLiteral("16") << 0;
    QTest::newRow("not square") << Wide << QStringLiteral("16") << 1;
    QTest::newRow("not a drawing") << QByteArray("not svg") << QStringLiteral("16") << 1;
    // Usage errors (size 0, no drawing given) exit with 2. A drawing that cannot be rendered exits
    // with 1.
    QTest::newRow("no size") << Square << QStringLiteral("0") << 2;
    QTest::newRow("no drawings") << QByteArray() << QStringLiteral("16") << 2;
}

void TArtworkTest::iconPicturesToolWritesOrRefuses()
{
    QFETCH(QByteArray, Drawing);
    QFETCH(QString, Size);
    QFETCH(int, ExitCode);
    QTemporaryDir Out;
    QVERIFY(Out.isValid());
    // Size, output directory, then the drawings to render.
    QStringList Arguments{Size, Out.path()};
    if (!Drawing.isEmpty()) {
        QFile File(Out.filePath(QStringLiteral("drawing.svg")));
        QVERIFY(File.open(QIODevice::WriteOnly) && File.write(Drawing) == Drawing.size());
        File.close();
        Arguments << File.fileName();
    }
    QProcess Tool;
    Tool.start(QStringLiteral(KRV_ICON_PICTURES_TOOL), Arguments);
    QVERIFY(Tool.waitForFinished(60000));
    QCOMPARE(Tool.exitCode(), ExitCode);
    QFile Pixels(Out.filePath(QStringLiteral("drawing.argb")));
    // The pixels themselves are checked against the drawings in iconsDrawAndDiffer.
    QCOMPARE(Pixels.exists(), ExitCode == 0);
    if (ExitCode == 0)
        QCOMPARE(Pixels.size(), qint64(Size.toInt()) * Size.toInt() * 4);
}

QTEST_MAIN(TArtworkTest)
#include "tst_artwork.moc"
