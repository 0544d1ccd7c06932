// Linked into every test program that starts an engine. Test programs are built away
// from the program's folder, where the build writes the synthesizer's module: the
// build gives its path here, and the engine loads that module and no other.

#include "audio/engine_module.h"

namespace {

[[maybe_unused]] const bool moduleFromTheBuild =
    (audio::SetEngineModulePathForTests(TONIVEL_AUDIO_MODULE_PATH), true);

} // namespace
