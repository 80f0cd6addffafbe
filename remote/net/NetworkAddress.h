#pragma once
// The computer's address on the local network, and the QR code a phone reads it from.
#include <QString>

class QImage;

// The first IPv4 address of an interface that is up and not the loopback; the loopback
// address when there is none.
QString LocalNetworkAddress();
// The QR code of Text, black on white with its four-module quiet zone, ModulePixels a module;
// a null image when the text does not fit in a code.
QImage QrCodeImage(const QString &Text, int ModulePixels);
