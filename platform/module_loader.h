#pragma once
// Loading a library by name at run time and finding its functions by name, as the window's
// converter probe asks for them. A Windows library name "<stem>.dll" stands for this platform's
// "lib<stem>.so", looked for beside the running program first, then on the library path; never
// in the current directory by accident. Loaded libraries stay loaded for the rest of the run.

namespace win {

using HMODULE = void*;
using FARPROC = void (*)();

// The library's handle, or null when it cannot be found or loaded.
HMODULE LoadLibraryA(const char* fileName);

// The function that the library itself defines under that name, or null. A function that only
// one of the library's own dependencies defines is not the library's: null as well.
FARPROC GetProcAddress(HMODULE module, const char* procName);

} // namespace win
