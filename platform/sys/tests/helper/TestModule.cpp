// A module library for the loader tests.
extern "C" __attribute__((visibility("default"))) void* GetDllIfBase()
{
    static int base = 42;
    return &base;
}
