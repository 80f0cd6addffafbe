#pragma once
// What the language tables share: an entry per id, in id order, none empty.
#include "Texts.h"

#include <cstddef>
#include <iterator>

struct TTextEntry {
    TTextId Id;
    const char16_t *Text;
};

template <std::size_t N> constexpr bool EveryIdInPlace(const TTextEntry (&Table)[N])
{
    if (N != static_cast<std::size_t>(TTextId::Count))
        return false;
    for (std::size_t i = 0; i < N; ++i) {
        if (static_cast<std::size_t>(Table[i].Id) != i || Table[i].Text == nullptr || Table[i].Text[0] == u'\0')
            return false;
    }
    return true;
}

// The English text of the id at Index; Index is below Count.
const char16_t *EnglishText(std::size_t Index);
