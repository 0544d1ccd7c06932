#include "audio/midi_engine.h"
#include "controls/application.h"
#include "ui/tool_windows.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

int main()
{
#if defined(__GLIBC__)
    // The threads of the synthesizer's library and of the sound server's client would get
    // allocator arenas of their own, whose freed pages glibc keeps (it gives back only the
    // main arena's free top); in the main arena they go back with the rest. The memory a
    // large recording took is scattered through the heap: trimming returns its free pages.
    mallopt(M_ARENA_MAX, 1);
    audio::OnLargeRecordingReleased([] { malloc_trim(0); });
#endif
    Application->Initialize();
    ui::CreateProgramWindows();
    return Application->Run();
}
