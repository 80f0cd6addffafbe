/*
 * An icon engine draws an SVG resource or file at a requested size. For square sizes it prefers
 * pixels rendered at build time, and otherwise renders the drawing. pixmap does the work: it sizes
 * the request through actualSize, returns a kept pixmap for that size, mode and state, or makes
 * one and keeps it. paint leads to pixmap as well. Modes other than Normal are derived from the
 * Normal pixmap by the application's style. A clone shares the renderer and copies the prerendered
 * images, but its pixmap cache starts empty.
 */
#include "SvgIcon.h"
#include "SvgPicture.h"

#include <QApplication>
#include <QFileInfo>
#include <QHash>
#include <QIconEngine>
#include <QPixmap>
#include <QResource>
#include <QStyle>
#include <QStyleOption>

#include <memory>

namespace {

class TSvgIconEngine final : public QIconEngine
{
public:
    explicit TSvgIconEngine(const QString &Path) : FPath(Path) {}

    void paint(QPainter *Painter, const QRect &Rect, QIcon::Mode Mode, QIcon::State State) override
    {
        // Scaling by the device pixel ratio keeps icons sharp on dense screens: a 16×16 rect at
        // ratio 2 gets a 32×32 pixmap drawn into it.
        const qreal ratio = Painter->device() ? Painter->device()->devicePixelRatio() : 1.0;
        QPixmap picture = pixmap(Rect.size() * ratio, Mode, State);
        picture.setDevicePixelRatio(ratio);
        Painter->drawPixmap(Rect, picture);
    }

    QSize actualSize(const QSize &Size, QIcon::Mode, QIcon::State) override
    {
        if (const QImage picture = Prerendered(Size); !picture.isNull())
            return picture.size();
        return SvgPictureSize(Renderer(), Size);
    }

    QPixmap pixmap(const QSize &Size, QIcon::Mode Mode, QIcon::State State) override
    {
        const QSize size = actualSize(Size, Mode, State);
        const QImage prerendered = Prerendered(size);
        // An empty size, or a size with neither prerendered pixels nor a valid drawing, yields a
        // null pixmap, and nothing is kept for it.
        if (size.isEmpty() || (prerendered.isNull() && !Renderer().isValid()))
            return {};
        // Cache key: width from bit 32, height from bit 8, mode from bit 1 and state in bit 0. For
        // 16×16, Normal, Off the key is 16<<32 | 16<<8.
        const quint64 key = quint64(size.width()) << 32 | quint64(size.height()) << 8 | quint64(Mode) << 1 | State;
        if (const auto kept = FPixmaps.constFind(key); kept != FPixmaps.cend())
            return *kept;
        QPixmap picture;
        if (Mode == QIcon::Normal) {
            picture = QPixmap::fromImage(prerendered.isNull() ? DrawSvgPicture(Renderer(), size) : prerendered);
        } else {
            // The recursive call finds or builds the Normal pixmap of this size, and the style
            // then derives the other mode's look from it.
            picture = pixmap(size, QIcon::Normal, State);
            // Without a QApplication there is no widget style, and the Normal picture is kept for
            // this mode unchanged.
            if (auto *application = qobject_cast<QApplication *>(QCoreApplication::instance())) {
                QStyleOption option;
                option.palette = QGuiApplication::palette();
                picture = application->style()->generatedIconPixmap(Mode, picture, &option);
            }
        }
        FPixmaps.insert(key, picture);
        return picture;
    }

    QIconEngine *clone() const override { return new TSvgIconEngine(*this); }
    QString key() const override { return QStringLiteral("KorvaneSvgIcon"); }

private:
    TSvgIconEngine(const TSvgIconEngine &Other)
        : QIconEngine(Other), FPath(Other.FPath), FShared(Other.FShared), FPrerendered(Other.FPrerendered)
    {}

    // The pixels rendered at build time for a square Size, beside the drawing in the resources
    // (":/icons/16/6.argb" for ":/icons/6.svg"); a null picture where there are none.
    QImage Prerendered(const QSize &Size)
    {
        // Prerendered pixels are looked up only for square, non-empty sizes of resource paths,
        // which start with ':'.
        if (Size.isEmpty() || Size.width() != Size.height() || !FPath.startsWith(QLatin1Char(':')))
            return {};
        auto kept = FPrerendered.constFind(Size.width());
        if (kept == FPrerendered.cend()) {
            const QFileInfo drawing(FPath);
            const QResource pixels(
                QStringLiteral("%1/%2/%3.argb").arg(drawing.path()).arg(Size.width()).arg(drawing.completeBaseName()));
            QImage picture;
            const QByteArray bytes = pixels.isValid() ? pixels.uncompressedData() : QByteArray();
            // The data must be exactly width × height × 4 bytes of premultiplied ARGB, 1024 bytes
            // for 16×16; any other length counts as no pixels. copy() detaches the image from the
            // buffer of the local bytes, which does not outlive this block.
            if (bytes.size() == qsizetype(Size.width()) * Size.height() * 4)
                picture = QImage(reinterpret_cast<const uchar *>(bytes.constData()), Size.width(), Size.height(),
                                 QImage::Format_ARGB32_Premultiplied)
                              .copy();
            // A miss is stored as a null image as well, so each width's resource is looked up only
            // once.
            kept = FPrerendered.insert(Size.width(), picture);
        }
        return *kept;
    }

    // Read on first use and shared with the copies of the icon.
    QSvgRenderer &Renderer()
    {
        if (!FShared)
            FShared = std::make_shared<QSvgRenderer>(FPath);
        return *FShared;
    }

    QString FPath;
    std::shared_ptr<QSvgRenderer> FShared;
    QHash<int, QImage> FPrerendered;
    QHash<quint64, QPixmap> FPixmaps;
};

} // namespace

// The QIcon takes ownership of the engine.
QIcon MakeSvgIcon(const QString &Path) { return QIcon(new TSvgIconEngine(Path)); }
