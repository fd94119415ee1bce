// The layers of the product and which of them each may use. A library that includes a header of
// a layer it must not know compiles all the same (there is one include root), and links as long
// as it uses nothing but inline code from it; this keeps the arrows one way.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Layer {
    const char* folder;
    std::set<std::string> mayUse; // besides itself
};

// The folders an include names, "net" for "net/corlink.h", over every source of the folder.
std::set<std::string> UsedFolders(const fs::path& folder) {
    static const std::regex include(R"re(^\s*#\s*include\s+"([^"/]+)/)re");
    std::set<std::string> used;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string extension = entry.path().extension().string();
        if (extension != ".cpp" && extension != ".h")
            continue;
        std::ifstream source(entry.path());
        std::string line;
        std::smatch match;
        while (std::getline(source, line))
            if (std::regex_search(line, match, include))
                used.insert(match[1]);
    }
    return used;
}

TEST(Layering, EachLibraryIncludesOnlyTheLayersBelowIt) {
    const Layer layers[] = {
        {"platform", {}},
        {"jtext", {}},
        {"nkf32", {}},
        {"mime", {"platform"}},
        {"net", {"platform"}},
        {"pop3", {"mime", "net", "platform"}},
        {"app", {"pop3", "mime", "net", "jtext", "nkf32", "platform"}},
    };
    for (const Layer& layer : layers) {
        const fs::path folder = fs::path(PELMORA_SOURCE_DIR) / layer.folder;
        ASSERT_TRUE(fs::is_directory(folder)) << folder;
        for (const std::string& used : UsedFolders(folder))
            EXPECT_TRUE(used == layer.folder || layer.mayUse.contains(used))
                << layer.folder << "/ includes a header of " << used << "/";
    }
}

} // namespace
