#include "platform/module_loader.h"

#include <dlfcn.h>
#include <link.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace win {
namespace {

// "nkf32.dll" (or "nkf32", which Windows completes with ".dll") is libnkf32.so.
std::string PlatformFileName(std::string_view name) {
    if (name.ends_with(".dll"))
        name.remove_suffix(4);
    return "lib" + std::string(name) + ".so";
}

std::filesystem::path ProgramFolder() {
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : program.parent_path();
}

} // namespace

HMODULE LoadLibraryA(const char* fileName) {
    if (fileName == nullptr || *fileName == '\0')
        return nullptr;
    const std::string_view name(fileName);
    // A name with a folder in it is not a plain library name; only plain names are looked up.
    if (name.find('/') != std::string_view::npos)
        return nullptr;
    const std::string file = PlatformFileName(name);
    // RTLD_NOW: a library that lacks what it needs fails here, not at its first call.
    const auto folder = ProgramFolder();
    if (!folder.empty()) {
        if (void* module = ::dlopen((folder / file).c_str(), RTLD_NOW | RTLD_LOCAL))
            return module;
    }
    // A bare name makes the dynamic loader search its library path, which holds no current
    // directory unless the user put one there.
    return ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
}

FARPROC GetProcAddress(HMODULE module, const char* procName) {
    // dlsym with a null handle would search the whole program; a failed load finds nothing.
    if (module == nullptr || procName == nullptr)
        return nullptr;
    void* symbol = ::dlsym(module, procName);
    if (symbol == nullptr)
        return nullptr;
    // dlsym also searches the library's dependencies; only the library's own function counts.
    link_map* own = nullptr;
    link_map* holder = nullptr;
    Dl_info info;
    if (::dlinfo(module, RTLD_DI_LINKMAP, &own) != 0 ||
        ::dladdr1(symbol, &info, reinterpret_cast<void**>(&holder), RTLD_DL_LINKMAP) == 0 ||
        own != holder)
        return nullptr;
    return reinterpret_cast<FARPROC>(symbol);
}

} // namespace win
