// A module that cannot be loaded: it needs a library that no folder holds.

extern "C" int tonivel_test_needed_function();

extern "C" __attribute__((visibility("default"))) int tonivel_test_module_function()
{
    return tonivel_test_needed_function();
}
