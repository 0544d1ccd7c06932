// A library that the unloadable test module needs. It is built under a file name other
// than the one the module asks the loader for, so that the loader never finds it, as
// on a system without the synthesizer library.

extern "C" __attribute__((visibility("default"))) int tonivel_test_needed_function()
{
    return 1;
}
