/*
 * Tests how LoadLibraryA and GetProcAddress map Windows library names onto shared objects. A name
 * such as nkf32.dll resolves to libnkf32.so in the program's own folder, functions are looked up
 * in that object alone, and unknown libraries or functions give null. dladdr reports which file a
 * returned function really came from, and a copy placed only in the current folder shows that
 * folder is never searched.
 */
#include "platform/module_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// /proc/self/exe links to the running test binary, so its parent is the folder the libraries are
// expected beside.
fs::path ProgramFolder() {
    return fs::read_symlink("/proc/self/exe").parent_path();
}

// The file a function was loaded from.
fs::path FileOf(win::FARPROC function) {
    // dladdr returns 0 when the address lies in no loaded object, and dli_fname can still be null;
    // a null name yields an empty path.
    Dl_info info{};
    EXPECT_NE(::dladdr(reinterpret_cast<void*>(function), &info), 0);
    return info.dli_fname == nullptr ? fs::path() : fs::path(info.dli_fname);
}

TEST(ModuleLoader, FindsTheConverterLibraryBesideTheProgram) {
    const win::HMODULE module = win::LoadLibraryA("nkf32.dll");
    ASSERT_NE(module, nullptr);
    for (const char* name : {"GetNkfVersion", "SetNkfOption", "NkfConvert"})
        EXPECT_NE(win::GetProcAddress(module, name), nullptr) << name;

    const win::FARPROC version = win::GetProcAddress(module, "GetNkfVersion");
    // Both sides are canonicalised so symlinks or relative parts cannot make the same file compare
    // unequal.
    EXPECT_EQ(fs::canonical(FileOf(version)), fs::canonical(ProgramFolder() / "libnkf32.so"));
    char buffer[256];
    // Filled with 'x' so any terminator found afterwards can only have been written by
    // GetNkfVersion.
    std::memset(buffer, 'x', sizeof buffer);
    reinterpret_cast<void (*)(char*)>(version)(buffer);
    EXPECT_NE(std::memchr(buffer, '\0', 256), nullptr);
}

TEST(ModuleLoader, FailsForALibraryThatIsNowhere) {
    EXPECT_EQ(win::LoadLibraryA("no_such_library_here.dll"), nullptr);
    EXPECT_EQ(win::LoadLibraryA(""), nullptr);
    // A null module yields null rather than a lookup across every loaded object.
    EXPECT_EQ(win::GetProcAddress(nullptr, "malloc"), nullptr);
}

TEST(ModuleLoader, GivesNullForAFunctionTheLibraryLacks) {
    const win::HMODULE module = win::LoadLibraryA("partial_converter.dll");
    ASSERT_NE(module, nullptr);
    EXPECT_NE(win::GetProcAddress(module, "GetNkfVersion"), nullptr);
    EXPECT_NE(win::GetProcAddress(module, "SetNkfOption"), nullptr);
    EXPECT_EQ(win::GetProcAddress(module, "NkfConvert"), nullptr);
    // The C library, which the module depends on, has malloc; the module itself does not.
    EXPECT_EQ(win::GetProcAddress(module, "malloc"), nullptr);
}

TEST(ModuleLoader, NeverLooksInTheCurrentFolder) {
    char temporary[] = "/tmp/pelmora-loader-XXXXXX";
    ASSERT_NE(::mkdtemp(temporary), nullptr);
    const fs::path folder = temporary;
    // The copy is named libonly_here.so, the file that only_here.dll maps to, and it exists only
    // in the temporary folder made current below.
    fs::copy_file(ProgramFolder() / "libpartial_converter.so", folder / "libonly_here.so");
    const fs::path previous = fs::current_path();
    fs::current_path(folder);
    const win::HMODULE module = win::LoadLibraryA("only_here.dll");
    // The folder is restored and removed before the check, so a failed expectation cannot leave
    // the process working inside a deleted folder.
    fs::current_path(previous);
    fs::remove_all(folder);
    EXPECT_EQ(module, nullptr);
}

} // namespace
