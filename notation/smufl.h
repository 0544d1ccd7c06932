#pragma once

#include "notation/bravura_metadata.h"

#include <array>
#include <string_view>

namespace notation {

// The music font's glyphs that a staff is drawn with.
enum class Glyph
{
    Brace,
    GClef,
    FClef,
    NoteheadWhole,
    AccidentalDoubleFlat,
    AccidentalFlat,
    AccidentalNatural,
    AccidentalSharp,
    AccidentalDoubleSharp,
};

struct GlyphInfo
{
    Glyph glyph;
    std::string_view name; // the glyph's SMuFL name, as the font's metadata names it
    char16_t codepoint;    // its SMuFL code point
};

// Code points as the SMuFL standard assigns them.
inline constexpr std::array<GlyphInfo, 9> GlyphTable{{
    {Glyph::Brace, "brace", u'\uE000'},
    {Glyph::GClef, "gClef", u'\uE050'},
    {Glyph::FClef, "fClef", u'\uE062'},
    {Glyph::NoteheadWhole, "noteheadWhole", u'\uE0A2'},
    {Glyph::AccidentalDoubleFlat, "accidentalDoubleFlat", u'\uE264'},
    {Glyph::AccidentalFlat, "accidentalFlat", u'\uE260'},
    {Glyph::AccidentalNatural, "accidentalNatural", u'\uE261'},
    {Glyph::AccidentalSharp, "accidentalSharp", u'\uE262'},
    {Glyph::AccidentalDoubleSharp, "accidentalDoubleSharp", u'\uE263'},
}};

constexpr const GlyphInfo& InfoOf(Glyph glyph)
{
    return GlyphTable[static_cast<std::size_t>(glyph)];
}

// The font's metrics of a glyph; every glyph of the table has them (checked when built).
constexpr const bravura::GlyphMetrics& MetricsOf(Glyph glyph)
{
    for (const bravura::GlyphMetrics& metrics : bravura::Glyphs)
        if (metrics.name == InfoOf(glyph).name)
            return metrics;
    throw "the font's metadata has no metrics for a glyph the staff uses";
}

constexpr bool TableIsComplete()
{
    for (std::size_t i = 0; i < GlyphTable.size(); ++i) {
        if (GlyphTable[i].glyph != static_cast<Glyph>(i))
            return false;
        (void)MetricsOf(GlyphTable[i].glyph);
    }
    return true;
}
static_assert(TableIsComplete());

} // namespace notation
