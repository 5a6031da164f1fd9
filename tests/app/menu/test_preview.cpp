// Where the menu pages show the level preview picture and its frame, and which of them the
// transitions fade out with the page being left.
#include "AppFixture.h"

namespace {

TEST_F(AppTest, PreviewPlacementPerPageAndScale) {
    const struct {
        std::uint8_t page;
        float scaleX, scaleY;
        std::int32_t x, y;
        float w, h;
    } rows[] = {
        {pgMain, 1.28f, 1.28f, 24, 24, 256, 192},         // Round(19 * 1.28) = 24, Round(200 * 1.28) = 256
        {pgMain, 1.0f, 1.0f, 19, 19, 200, 150},
        {pgLevelAndPlayer, 1.0f, 1.0f, 250, 104, 300, 225},
        {pgLevelAndPlayer, 1.28f, 1.28f, 320, 133, 384, 288},  // Round(104 * 1.28) = Round(133.12)
        {pgLevelAndPlayer, 1.6f, 1.28f, 400, 133, 480, 288},
        {pgSetup, 1.0f, 1.0f, 250, 104, 300, 225},        // every page but the main one: the large place
        {pgLevelAndPlayer, 300.0f, 1.0f, 65535, 104, 90000, 225},  // positions are 16-bit sprite pixels
    };
    for (const auto& r : rows) {
        ScaleX = r.scaleX;
        ScaleY = r.scaleY;
        const TPreviewOverlay p = PreviewPlacement(r.page);
        EXPECT_TRUE(p.Shown);
        EXPECT_EQ(p.X, r.x) << int(r.page) << " at " << r.scaleX;
        EXPECT_EQ(p.Y, r.y) << int(r.page) << " at " << r.scaleY;
        EXPECT_EQ(p.Width, r.w) << int(r.page) << " at " << r.scaleX;
        EXPECT_EQ(p.Height, r.h) << int(r.page) << " at " << r.scaleY;
    }
}

TEST_F(AppTest, OnlyTheLevelPageLeavesItsPreviewToTheCrossFade) {
    ScaleX = ScaleY = 1.28f;
    for (int page = 0; page < 256; ++page) {
        PreviousPage = static_cast<std::uint8_t>(page);
        const TPreviewOverlay p = LeavingPagePreview();
        EXPECT_EQ(p.Shown, page == pgLevelAndPlayer) << page;
        if (p.Shown) {
            EXPECT_EQ(p.X, 320);
            EXPECT_EQ(p.Y, 133);
            EXPECT_EQ(p.Width, 384.0f);
            EXPECT_EQ(p.Height, 288.0f);
        }
    }
}

} // namespace
