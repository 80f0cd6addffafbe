#pragma once
#include <QRegularExpression>
#include <QString>

// CJK punctuation, ideographs and full-width forms: what an English text must not hold.
inline bool HasChinese(const QString &Text)
{
    static const QRegularExpression chinese(
        QStringLiteral("[\\x{2E80}-\\x{9FFF}\\x{F900}-\\x{FAFF}\\x{FF00}-\\x{FFEF}]"));
    return chinese.match(Text).hasMatch();
}
