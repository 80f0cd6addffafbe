#include "LivePageAddress.h"

QString LivePageAddress(const QString &Host, quint16 Port, const QByteArray &Key)
{
    return QStringLiteral("http://%1:%2/%3/").arg(Host).arg(Port).arg(QString::fromLatin1(Key));
}
