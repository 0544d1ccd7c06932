/*
 * Looks up a tempo's beat in the Tempos table and turns beats into milliseconds.
 */
#include "practice/tempo.h"

#include <stdexcept>

namespace practice {

const TempoChoice& TempoOf(Tempo tempo)
{
    for (const TempoChoice& choice : Tempos)
        if (choice.tempo == tempo)
            return choice;
    throw std::invalid_argument("no such tempo");
}

int BeatsMilliseconds(std::uint32_t beats, Tempo tempo)
{
    // Three beats at Moderado: 3 * 750 = 2250.
    return static_cast<int>(beats * (TempoOf(tempo).beatMicroseconds / 1000));
}

} // namespace practice
