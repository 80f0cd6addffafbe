/*
 * Finds an IPv4 address to show a phone and renders text as a QR code with libqrencode into a
 * one-bit QImage.
 */
#include "NetworkAddress.h"

#include <QHostAddress>
#include <QImage>
#include <QNetworkInterface>

#include <qrencode.h>

#include <memory>

QString LocalNetworkAddress()
{
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : interfaces) {
        const auto flags = interface.flags();
        // The first match in Qt's interface order wins, so on a computer with several networks the
        // result depends on that order.
        if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::IsRunning) ||
            flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &entry : interface.addressEntries()) {
            const QHostAddress address = entry.ip();
            if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback())
                return address.toString();
        }
    }
    return QHostAddress(QHostAddress::LocalHost).toString();
}

QImage QrCodeImage(const QString &Text, int ModulePixels)
{
    const QByteArray text = Text.toUtf8();
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString(text.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1), &QRcode_free);
    if (!code || ModulePixels < 1)
        return {};
    constexpr int Quiet = 4;
    // For example, a code 25 modules wide becomes 33 modules with the quiet zone, so at 8 pixels a
    // module the image is 264 by 264 pixels.
    const int modules = code->width + 2 * Quiet;
    QImage image(modules * ModulePixels, modules * ModulePixels, QImage::Format_Mono);
    image.setColor(0, qRgb(255, 255, 255));
    image.setColor(1, qRgb(0, 0, 0));
    // Index 0 is white, so only dark modules need to be drawn.
    image.fill(0);
    for (int y = 0; y < code->width; ++y)
        for (int x = 0; x < code->width; ++x) {
            // The lowest bit of each byte is the module's colour.
            if ((code->data[y * code->width + x] & 1) == 0)
                continue;
            for (int dy = 0; dy < ModulePixels; ++dy)
                for (int dx = 0; dx < ModulePixels; ++dx)
                    image.setPixel((x + Quiet) * ModulePixels + dx, (y + Quiet) * ModulePixels + dy, 1);
        }
    return image;
}
