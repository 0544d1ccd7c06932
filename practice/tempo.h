#pragma once

#include "recordings/key_recording.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace practice {

// How fast the practice plays its cadence, the chord asked and a secondary dominant's
// resolution: "Andamento", lento, moderado or rápido. The recordings keep their own
// tempo.
enum class Tempo
{
    Lento,
    Moderado,
    Rapido,
};

struct TempoChoice
{
    Tempo tempo;
    std::string_view text;          // as the practice window lists it
    std::uint32_t beatMicroseconds; // a beat: one chord of the cadence
};

inline constexpr std::string_view TempoLabel = "Andamento";

// Slowest first. Moderado gives each chord of the cadence three quarters of a second,
// time to hear its voices move; rápido the recordings' beat.
inline constexpr std::array<TempoChoice, 3> Tempos{{
    {Tempo::Lento, "lento", 1000000},
    {Tempo::Moderado, "moderado", 750000},
    {Tempo::Rapido, "rápido", recordings::RecordingBeatMicroseconds},
}};

inline constexpr Tempo DefaultTempo = Tempo::Moderado;

const TempoChoice& TempoOf(Tempo tempo);

// How long a number of beats lasts at a tempo, in milliseconds: where a part of a sound
// begins.
int BeatsMilliseconds(std::uint32_t beats, Tempo tempo);

} // namespace practice
