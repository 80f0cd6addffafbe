#pragma once
// Where a phone on the same network finds the live page.
#include <QByteArray>
#include <QString>

// "http://<host>:<port>/<key>/"
QString LivePageAddress(const QString &Host, quint16 Port, const QByteArray &Key);
