// Writes the thirty key recordings into the folder given on the command line.
// Run by the build, so that the recordings always stand beside the program.

#include "recordings/key_recording.h"

#include <exception>
#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: " << (argc > 0 ? argv[0] : "tonivel_make_recordings") << " OUTDIR\n";
        return 2;
    }
    try {
        recordings::WriteKeyRecordings(argv[1]);
    } catch (const std::exception& error) {
        std::cerr << "tonivel_make_recordings: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
