#pragma once

#include <QString>

#include <string_view>

// The program keeps its texts as UTF-8 in standard strings; the controls show them
// as QString.
inline QString ToQString(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
