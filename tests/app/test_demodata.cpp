// The shipped demo data passes the start-up file check and gives the design resolution.
#include "AppFixture.h"

#include "support/TempDir.h"

#include "vcl/Paths.h"

#include "cairnfall_config.h"

namespace {

// Points the working folder at the built DATAS folder and sets both cipher keys before any file is
// read, then runs the file-list check and deciphers DEFRESO.TXT, which must hold 800 and 600 on
// separate lines.
TEST_F(AppTest, DemoDataPassesTheStartupChecks) {
    const std::string saved = vcl::WorkingFolder();
    vcl::SetWorkingFolder(testing_support::BinDir() + "/DATAS");
    FileCipherKey = SettingsCipherKey = CAIRNFALL_CIPHER_KEY;
    TCheckSystem checks;
    EXPECT_TRUE(checks.CheckFileList("FILELIST.TXT"));
    EXPECT_TRUE(vcl::FileExists("DEFRESO.TXT"));
    EXPECT_FALSE(vcl::FileExists("FIRSTINT.CFG")) << "a fresh copy starts as a first start";

    vcl::TStringList design;
    ASSERT_NO_THROW(Cipher->LoadList("DEFRESO.TXT", TEncrypt::kDecipher, design, FileCipherKey, false, true));
    EXPECT_EQ(design, (vcl::TStringList{"800", "600"}));
    vcl::SetWorkingFolder(saved);
}

} // namespace
