// The signs print writes accidentals with, against the textbook's spellings written by
// hand in support/chord_symbols.h.

#include "notation/accidental_signs.h"
#include "support/chord_symbols.h"

#include <gtest/gtest.h>

using namespace notation;

TEST(AccidentalSigns, JoinTheirNotesAndStayOutOfWords)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Fá #", "Fá\u266F"},
        {"Si bb", "Si\U0001D12B"},
        {"Fá ##", "Fá\U0001D12A"},
        {"Sol b Maior", "Sol\u266D Maior"},
        {"Fá # Menor com sétima (F#m7)", "Fá\u266F Menor com sétima (F\u266Fm7)"},
        {"Dó b Maior com sétima maior (Cb7M)", "Dó\u266D Maior com sétima maior (C\u266D7M)"},
        {"Si bb Maior (Bbb)", "Si\U0001D12B Maior (B\U0001D12B)"},
        {"Si # Dim. (B#°)", "Si\u266F Dim. (B\u266F°)"},
        // No note before the letters: words and degrees keep them.
        {"V7 / ii", "V7 / ii"},
        {"Campo harmônico de Sol b Maior - 6 Bemóis",
         "Campo harmônico de Sol\u266D Maior - 6 Bemóis"},
        {"Sib", "Sib"},
        {"Dó", "Dó"},
        {"", ""},
    };
    for (const auto& [text, printed] : cases) {
        EXPECT_EQ(WithAccidentalSigns(text), printed) << text;
        EXPECT_EQ(testsupport::WithSigns(text), printed) << "the textbook's own: " << text;
    }
}
