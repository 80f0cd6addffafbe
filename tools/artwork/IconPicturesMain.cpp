// korvane-icon-pictures <size> <folder> <svg>...: renders each of the program's square SVG icons
// at the size its window shows at start into <folder>/<name>.argb, drawn the way the icon engine
// draws it, so that the start-up takes the pixels as they are instead of parsing the drawing. The
// file holds the size x size premultiplied ARGB32 pixels in the machine's byte order, row by row.
#include "settings/SvgPicture.h"

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: korvane-icon-pictures <size> <folder> <svg>...\n");
        return 2;
    }
    bool sizeOk = false;
    const int size = QString::fromLocal8Bit(argv[1]).toInt(&sizeOk);
    if (!sizeOk || size < 1 || size > 1024) {
        std::fprintf(stderr, "korvane-icon-pictures: the size must be 1 to 1024 pixels\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[2]);
    for (int i = 3; i < argc; ++i) {
        const QString drawing = QString::fromLocal8Bit(argv[i]);
        QSvgRenderer renderer(drawing);
        if (!renderer.isValid()) {
            std::fprintf(stderr, "korvane-icon-pictures: cannot read %s\n", argv[i]);
            return 1;
        }
        const QSize square(size, size);
        if (SvgPictureSize(renderer, square) != square) {
            std::fprintf(stderr, "korvane-icon-pictures: %s is not square\n", argv[i]);
            return 1;
        }
        const QImage pixels = DrawSvgPicture(renderer, square);
        QFile picture(folder + QLatin1Char('/') + QFileInfo(drawing).completeBaseName() + QStringLiteral(".argb"));
        const auto bytes = reinterpret_cast<const char *>(pixels.constBits());
        if (!picture.open(QIODevice::WriteOnly) || picture.write(bytes, pixels.sizeInBytes()) != pixels.sizeInBytes() ||
            !picture.flush()) {
            std::fprintf(stderr, "korvane-icon-pictures: cannot write %s\n", qPrintable(picture.fileName()));
            return 1;
        }
    }
    return 0;
}
