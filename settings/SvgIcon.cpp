#include "SvgIcon.h"

#include <QApplication>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>

#include <memory>

namespace {

class TSvgIconEngine final : public QIconEngine
{
public:
    explicit TSvgIconEngine(const QString &Path) : FPath(Path) {}

    void paint(QPainter *Painter, const QRect &Rect, QIcon::Mode Mode, QIcon::State State) override
    {
        const qreal ratio = Painter->device() ? Painter->device()->devicePixelRatio() : 1.0;
        QPixmap picture = pixmap(Rect.size() * ratio, Mode, State);
        picture.setDevicePixelRatio(ratio);
        Painter->drawPixmap(Rect, picture);
    }

    QSize actualSize(const QSize &Size, QIcon::Mode, QIcon::State) override
    {
        const QSize own = Renderer().defaultSize();
        return own.isEmpty() ? Size : own.scaled(Size, Qt::KeepAspectRatio);
    }

    QPixmap pixmap(const QSize &Size, QIcon::Mode Mode, QIcon::State State) override
    {
        const QSize size = actualSize(Size, Mode, State);
        if (size.isEmpty() || !Renderer().isValid())
            return {};
        const quint64 key = quint64(size.width()) << 32 | quint64(size.height()) << 8 | quint64(Mode) << 1 | State;
        if (const auto kept = FPixmaps.constFind(key); kept != FPixmaps.cend())
            return *kept;
        QPixmap picture;
        if (Mode == QIcon::Normal) {
            QImage image(size, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            Renderer().render(&painter);
            painter.end();
            picture = QPixmap::fromImage(std::move(image));
        } else {
            picture = pixmap(size, QIcon::Normal, State);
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
    TSvgIconEngine(const TSvgIconEngine &Other) : QIconEngine(Other), FPath(Other.FPath), FShared(Other.FShared) {}

    // Read on first use and shared with the copies of the icon.
    QSvgRenderer &Renderer()
    {
        if (!FShared)
            FShared = std::make_shared<QSvgRenderer>(FPath);
        return *FShared;
    }

    QString FPath;
    std::shared_ptr<QSvgRenderer> FShared;
    QHash<quint64, QPixmap> FPixmaps;
};

} // namespace

QIcon MakeSvgIcon(const QString &Path) { return QIcon(new TSvgIconEngine(Path)); }
