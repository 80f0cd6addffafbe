#pragma once
// An SVG drawing as a picture of a size, the one way the program's icons draw it: the icon
// engine at run time and the build step that renders the start-up's pictures beforehand use it
// both, so that a picture made at build time has the pixels the engine would draw.
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

// The drawing's own proportions within Requested; Requested itself for a drawing without size.
inline QSize SvgPictureSize(const QSvgRenderer &Renderer, const QSize &Requested)
{
    const QSize own = Renderer.defaultSize();
    return own.isEmpty() ? Requested : own.scaled(Requested, Qt::KeepAspectRatio);
}

inline QImage DrawSvgPicture(QSvgRenderer &Renderer, const QSize &Size)
{
    QImage image(Size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    Renderer.render(&painter);
    painter.end();
    return image;
}
