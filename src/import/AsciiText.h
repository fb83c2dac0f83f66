#pragma once

#include <QByteArrayView>

#include <cstring>

// Whether every byte is below 0x80, eight bytes a step: the import asks it of every value it keeps and every line
// it plans, most of which are plain ASCII.
inline bool isAscii(QByteArrayView bytes)
{
    const char *p = bytes.data();
    qsizetype left = bytes.size();
    for (; left >= 8; left -= 8, p += 8) {
        quint64 word;
        std::memcpy(&word, p, 8);
        if (word & 0x8080808080808080ull)
            return false;
    }
    for (; left > 0; --left, ++p) {
        if (static_cast<unsigned char>(*p) >= 0x80)
            return false;
    }
    return true;
}
