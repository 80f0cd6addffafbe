#pragma once
// Where a phone on the same network finds the live page, and its QR code.
#include <QByteArray>
#include <QString>

class QImage;

// The first IPv4 address of an interface that is up and not the loopback; the loopback
// address when there is none.
QString LocalNetworkAddress();
// "http://<host>:<port>/<key>/"
QString LivePageAddress(const QString &Host, quint16 Port, const QByteArray &Key);
// The QR code of Text, black on white with its four-module quiet zone, ModulePixels a module;
// a null image when the text does not fit in a code.
QImage QrCodeImage(const QString &Text, int ModulePixels);
