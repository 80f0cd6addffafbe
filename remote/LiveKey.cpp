/*
 * Makes and checks the live page's key: four 32-bit words from the system generator give 16 bytes,
 * written as 32 lower-case hex digits.
 */
#include "LiveKey.h"

#include <QRandomGenerator>

#include <array>
#include <cstdint>

namespace {
constexpr int KeyBytes = 16;
}

QByteArray NewLiveKey()
{
    std::array<quint32, KeyBytes / 4> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    return QByteArray(reinterpret_cast<const char *>(words.data()), KeyBytes).toHex();
}

bool IsLiveKey(QByteArrayView Key)
{
    // Upper-case digits fail, since toHex writes lower case only.
    if (Key.size() != 2 * KeyBytes)
        return false;
    for (char c : Key)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

bool SameKey(QByteArrayView Given, QByteArrayView Key)
{
    // Every byte of Key is compared, whatever Given holds.
    std::uint32_t difference = Given.size() == Key.size() ? 0 : 1;
    // A shorter Given is read as zero bytes past its end; extra bytes in a longer one are never
    // read, but the length difference already set the result.
    for (qsizetype i = 0; i < Key.size(); ++i) {
        const auto given = i < Given.size() ? static_cast<std::uint8_t>(Given[i]) : std::uint8_t{0};
        difference |= given ^ static_cast<std::uint8_t>(Key[i]);
    }
    return difference == 0;
}
