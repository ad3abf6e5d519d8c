// PNG export: the writer round-trips through an independent decoder, fails cleanly, and the dump
// writes every slot.
#include "tests/texgen/texgen_fixture.h"
#include "tests/support/png_read.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <string>

// Each call makes a new directory under the system temp path, and the steady clock reading plus a
// counter shared by all calls keeps names apart even within one clock tick.
static std::string TempDir() {
    static std::atomic<int> count{0};
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        ("texgen_export_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) +
         "_" + std::to_string(count++));
    std::filesystem::create_directories(dir);
    return dir.string();
}

TEST(WritePngTest, RoundTripsRgbAndDropsAlpha) {
    std::string dir = TempDir(), path = dir + "/small.png";
    // 3 x 2 so rows are not a multiple of 4 bytes.
    const unsigned char rgba[3 * 2 * 4] = {1,  2,  3,  0,  250, 251, 252, 9, 7,   8,   9,   255,
                                           10, 20, 30, 40, 0,   0,   0,   0, 255, 255, 255, 255};
    // WritePng takes RGBA and gives 1 on success, and reading back must give three bytes a pixel
    // equal to the source's first three, so the fourth is dropped whatever its value.
    ASSERT_EQ(WritePng(path.c_str(), 3, 2, rgba), 1);
    int width = 0, height = 0;
    std::vector<unsigned char> rgb = ReadPng(path, &width, &height);
    ASSERT_EQ(width, 3);
    ASSERT_EQ(height, 2);
    ASSERT_EQ(rgb.size(), 18u);
    for (int i = 0; i < 6; i++)
        for (int c = 0; c < 3; c++) EXPECT_EQ(rgb[i * 3 + c], rgba[i * 4 + c]) << "pixel " << i;
    std::filesystem::remove_all(dir);
}

TEST(WritePngTest, RefusesBadArguments) {
    const unsigned char rgba[4] = {0, 0, 0, 0};
    // Each call breaks one thing, a missing directory, a zero width or a null pixel buffer, and
    // each must give 0.
    EXPECT_EQ(WritePng("/nonexistent-dir/x.png", 1, 1, rgba), 0);
    EXPECT_EQ(WritePng("/tmp/texgen_empty.png", 0, 1, rgba), 0);
    EXPECT_EQ(WritePng("/tmp/texgen_null.png", 1, 1, nullptr), 0);
}

class DumpTexturesTest : public GlTest {};

TEST_F(DumpTexturesTest, WritesEverySlotAndTheHeightMap) {
    std::string top = TempDir(), dir = top + "/set";
    // The set subdirectory does not exist yet, so a result of 1 means the dump created it.
    ASSERT_EQ(DumpTextures(dir.c_str()), 1);
    const char* const names[] = {
        "00-texQuadChecker", "01-texDarkRipple", "02-texGreenMottle", "03-texGreyNoise", "04-texRustNoise",
        "05-texBlueBands",   "06-texGreyPanels", "07-texBlockGrid",   "08-texBlueCells", "09-texGreyCells",
        "10-texCellBricks",  "11-texGlow",       "heightmap"};
    for (int i = 0; i < 13; i++) {
        int width = 0, height = 0;
        std::vector<unsigned char> rgb = ReadPng(dir + "/" + names[i] + ".png", &width, &height);
        EXPECT_EQ(rgb.size(), 256u * 256u * 3u) << names[i];
        // Only the first twelve names are texture slots, compared with the bytes read back from
        // that slot's texture; the height map has no slot.
        if (i < 12 && rgb.size() == 256u * 256u * 3u) {
            EXPECT_EQ(rgb, ReadTexture(textureTable[i])) << names[i];
        }
    }
    // The height map image holds the table's values.
    int width = 0, height = 0;
    std::vector<unsigned char> map = ReadPng(dir + "/heightmap.png", &width, &height);
    // The height map file is as long as table slot 0 and holds its bytes in order.
    ASSERT_EQ(map.size(), (size_t)heightMapValues);
    for (int i = 0; i < heightMapValues; i++) ASSERT_EQ(map[i], heightMapTable[0][i]) << i;
    std::filesystem::remove_all(top);
}

TEST_F(DumpTexturesTest, FailsOnAnUnwritableDirectory) {
    // Directories cannot be created under /proc, so the dump has nowhere to write and gives 0.
    EXPECT_EQ(DumpTextures("/proc/no-such-dir"), 0);
}
