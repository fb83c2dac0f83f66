#pragma once

#include <QtGlobal>

// The program's truth values, as the data file and the program-wide flags hold them.
namespace Flag {
inline constexpr qint16 True = -1;
inline constexpr qint16 False = 0;
} // namespace Flag
