// platform/template.cpp lists every call a system supplies: each one the headers declare and no part
// beside base/platform.h defines for every system, and nothing else. (Its signatures are held to the
// headers by compiling it with -Werror=missing-declarations.)
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string Slurp(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The names of the functions a text declares or defines at the start of a line.
std::set<std::string> Functions(const std::string& text) {
    static const std::regex function(R"(^[A-Za-z][\w\s\*]*?[\s\*](\w+)\([^;{]*\)\s*[;{])",
                                     std::regex::multiline);
    std::set<std::string> names;
    for (std::sregex_iterator at(text.begin(), text.end(), function), end; at != end; ++at)
        names.insert((*at)[1]);
    return names;
}

TEST(PlatformTemplate, ListsEveryCallASystemSupplies) {
    const fs::path source = TLV_SOURCE_DIR;
    std::set<std::string> wanted = Functions(Slurp(source / "base/platform.h"));
    ASSERT_GT(wanted.size(), 30u);
    for (const fs::directory_entry& entry : fs::directory_iterator(source / "base")) {
        if (entry.path().extension() != ".cpp") continue;
        for (const std::string& shared : Functions(Slurp(entry.path()))) wanted.erase(shared);
    }
    // The sound card, the glyphs and the PNG encoder are each system's too.
    wanted.insert({"BuildGlyphLists", "EncodePng"});
    std::string templateText = Slurp(source / "platform/template.cpp");
    std::set<std::string> listed = Functions(templateText);
    for (const std::string& name : wanted)
        EXPECT_TRUE(listed.count(name)) << name << " is not in the template";
    for (const std::string& name : listed) {
        bool deviceOperation = name.rfind("Card", 0) == 0;
        EXPECT_TRUE(wanted.count(name) || deviceOperation)
            << name << " is in the template but no system's call";
    }
    EXPECT_NE(templateText.find("const AudioDevice soundCardDevice = {"), std::string::npos);
}

} // namespace
