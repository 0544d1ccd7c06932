#pragma once

// What the tests and the benchmark call silence and sound, whether they look at the
// engine's own samples or at what a sound server played.

namespace testsupport {

// As a fraction of full scale: -60 dBFS and -40 dBFS.
inline constexpr float SilenceLevel = 0.001f;
inline constexpr float AudibleLevel = 0.01f;

// The same for 16-bit samples, rounded up: a sample above the value passes the level.
inline constexpr int SilentBelow16 = static_cast<int>(SilenceLevel * 32768 + 0.999f);
inline constexpr int AudibleAbove16 = static_cast<int>(AudibleLevel * 32768 + 0.999f);
static_assert(SilentBelow16 == 33 && AudibleAbove16 == 328);

} // namespace testsupport
