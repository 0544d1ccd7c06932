#pragma once

// Where the synthesizer's module is looked for, and its loading.

#include <filesystem>
#include <vector>

namespace audio {

struct EngineBackendEntry;

// Where the program looks for the module, in this order: beside the program (as
// built), then in the program's folder of the library directory (as installed),
// relative to the program's own folder so that the install can move. Never a folder
// of the build machine.
std::vector<std::filesystem::path> EngineModulePaths();

// Test programs are built away from the program's folder: the build gives them the
// module's path, and they set it here before the first engine. From then on the module
// is looked for at that path alone. An empty path goes back to EngineModulePaths().
void SetEngineModulePathForTests(std::filesystem::path module);

// Loads the module on the first call that succeeds and returns its entry; later calls
// return the same one. The first of the paths that exists is loaded, and no other: a
// broken module is reported, never passed over. Throws MidiEngineError (NoModule)
// whose text names the paths looked at or the file that would not load, and why.
const EngineBackendEntry& LoadEngineModule();

} // namespace audio
