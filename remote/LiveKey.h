#pragma once
// The live page's access key: the first segment of every address the page answers.
#include <QByteArray>
#include <QByteArrayView>

// 128 bits from the system's random source as 32 lower-case hex digits.
QByteArray NewLiveKey();
// A stored key is used only when it has that form; anything else is replaced by a new one.
bool IsLiveKey(QByteArrayView Key);
// True when Given equals Key; the time taken depends on Key's length alone, so a guesser
// learns nothing from how fast a wrong key is refused.
bool SameKey(QByteArrayView Given, QByteArrayView Key);
