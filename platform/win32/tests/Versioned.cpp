// A library that holds nothing but its version information (Versioned.rc).
extern "C" __declspec(dllexport) int ZkVersioned() { return 0; }
