/*
 * Exercises data file access on real temporary folders: a name with either kind of slash is split
 * into components, matched against the disk without regard to case, then read, written or deleted.
 * Names resolve against one working folder shared by the process. A name that could leave that
 * folder is refused by the splitter, and the file functions then report it as missing or raise
 * their open or create error.
 */
#include "support/TempDir.h"

#include "vcl/Exceptions.h"
#include "vcl/Paths.h"
#include "vcl/Streams.h"

#include <gtest/gtest.h>

#include <algorithm>

using testing_support::TempDir;

TEST(Paths, SplitNormalisesSeparators) {
    using V = std::vector<std::string>;
    EXPECT_EQ(*vcl::SplitDataPath("LEVELS\\SET1\\1.LVL"), (V{"LEVELS", "SET1", "1.LVL"}));
    EXPECT_EQ(*vcl::SplitDataPath("SOUNDS\\\\S0.K7V"), (V{"SOUNDS", "S0.K7V"}));
    EXPECT_EQ(*vcl::SplitDataPath(".\\FIRSTINT.CFG"), (V{"FIRSTINT.CFG"}));
    EXPECT_EQ(*vcl::SplitDataPath("a/b\\c/"), (V{"a", "b", "c"}));
}

TEST(Paths, RefusesPathsThatLeaveTheFolder) {
    // A parent step is refused wherever it stands, even in a/../b, which would end up inside the
    // folder.
    for (const char* bad : {"", "\\etc\\passwd", "/etc/passwd", "..\\x", "LEVELS\\..\\..\\x", "a/../b", "C:\\x", "..",
                            "LEVELS\\..", "c:x"})
        EXPECT_FALSE(vcl::SplitDataPath(bad).has_value()) << bad;
    // The explicit length of 3 keeps the embedded NUL; built from the bare literal, the string
    // would end after the a.
    EXPECT_FALSE(vcl::SplitDataPath(std::string("a\0b", 3)).has_value());
}

TEST(Paths, MatchesEachComponentWithoutRegardToCase) {
    TempDir dir;
    dir.Write("SOUNDS/S0.K7V", "x");
    dir.Write("Meshes/stone.k7m", "y");
    EXPECT_TRUE(vcl::FileExists("Sounds\\S0.K7V"));
    EXPECT_TRUE(vcl::FileExists("sounds\\s0.k7v"));
    EXPECT_TRUE(vcl::FileExists("SOUNDS\\\\S0.K7V"));
    EXPECT_TRUE(vcl::FileExists("MESHES\\STONE.K7M"));
    EXPECT_FALSE(vcl::FileExists("SOUNDS"));
    EXPECT_TRUE(vcl::DirectoryExists("sounds"));
    // The empty name means the working folder itself here, although SplitDataPath refuses it.
    EXPECT_TRUE(vcl::DirectoryExists(""));
    EXPECT_FALSE(vcl::FileExists("SOUNDS\\S1.K7V"));
    EXPECT_EQ(*vcl::ResolveExisting("meshes\\STONE.k7m"), dir.Host("Meshes/stone.k7m"));
}

TEST(Paths, RefusedPathsCountAsMissingEvenWhenTheFileExists) {
    TempDir outer(false);
    outer.Write("secret.txt", "s");
    outer.MakeDir("DATAS");
    // The working folder is switched to DATAS by hand, so secret.txt exists one level above it,
    // and is restored at the end for later tests.
    const std::string saved = vcl::WorkingFolder();
    vcl::SetWorkingFolder(outer.Host("DATAS"));
    EXPECT_FALSE(vcl::FileExists("..\\secret.txt"));
    EXPECT_FALSE(vcl::FileExists(outer.Host("secret.txt")));
    EXPECT_THROW(vcl::ReadDataFile("..\\secret.txt"), vcl::EFOpenError);
    EXPECT_THROW(vcl::WriteDataFile("../evil.txt", nullptr, 0), vcl::EFCreateError);
    vcl::SetWorkingFolder(saved);
}

TEST(Paths, CreateTakesTheCaseOfAnExistingEntry) {
    TempDir dir;
    dir.Write("Levels/Set1/1.rec", "old");
    const std::string data = "new";
    vcl::WriteDataFile("LEVELS\\SET1\\1.REC", reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
    EXPECT_EQ(dir.Read("Levels/Set1/1.rec"), "new");
    // With no entry to match, the new file keeps the spelling given, 2.REC, while its folders
    // still resolve to the existing Levels/Set1.
    vcl::WriteDataFile("LEVELS\\SET1\\2.REC", reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
    EXPECT_EQ(dir.Read("Levels/Set1/2.REC"), "new");
    EXPECT_THROW(vcl::WriteDataFile("NOFOLDER\\X.REC", nullptr, 0), vcl::EFCreateError);
    EXPECT_TRUE(vcl::CreateDir("LEVELS\\SET1\\HISCORE"));
    EXPECT_TRUE(vcl::DirectoryExists("levels\\set1\\hiscore"));
    EXPECT_TRUE(vcl::DeleteDataFile("levels\\set1\\2.rec"));
    EXPECT_FALSE(vcl::FileExists("LEVELS\\SET1\\2.REC"));
}

TEST(Streams, FailedWriteKeepsTheOldFile) {
    TempDir dir;
    dir.Write("FIRSTINT.CFG", "old contents");
    const std::string big(200000, 'n');
    // The hook returns false once 65536 bytes are reached, well short of the 200000 requested, so
    // the write breaks off midway. It stays installed until cleared, so it must be reset before
    // anything else writes.
    vcl::SetWriteFaultHook([](std::size_t written) { return written < 65536; });  // the disk fills up
    EXPECT_THROW(vcl::WriteDataFile("FIRSTINT.CFG", reinterpret_cast<const std::uint8_t*>(big.data()), big.size()),
                 vcl::EFCreateError);
    vcl::SetWriteFaultHook(nullptr);
    EXPECT_EQ(dir.Read("FIRSTINT.CFG"), "old contents");
    // No temporary file is left behind.
    auto entries = vcl::ListFolder("");
    EXPECT_EQ(entries.size(), 1u);
}

TEST(Streams, MissingFileRaisesOpenError) {
    TempDir dir;
    EXPECT_THROW(vcl::ReadDataFile("NOPE.TXT"), vcl::EFOpenError);
    dir.MakeDir("FOLDER");
    EXPECT_THROW(vcl::ReadDataFile("FOLDER"), vcl::EFOpenError);
}

TEST(Streams, MemoryStreamReadsWithinBounds) {
    vcl::TMemoryStream s(vcl::Bytes{1, 2, 3});
    std::uint8_t buf[8] = {};
    EXPECT_EQ(s.Read(buf, 2), 2u);
    EXPECT_EQ(s.Read(buf, 8), 1u);
    EXPECT_EQ(buf[0], 3);
    EXPECT_EQ(s.Read(buf, 8), 0u);
    // Seeking past the end stops at the size, 3, so the two bytes written next are appended
    // without a gap and the size becomes 5.
    s.Seek(100);
    EXPECT_EQ(s.Position(), 3u);
    s.Write("ab", 2);
    EXPECT_EQ(s.Size(), 5u);
}

TEST(Paths, MaskMatching) {
    // The mask must cover the whole name: a star may match nothing, as in S.K7V, or run across
    // dots, as in a.b.c, while a question mark needs exactly one character.
    const struct { const char* name; const char* mask; bool match; } cases[] = {
        {"S0.K7V", "S*.K7V", true}, {"s12.k7v", "S*.K7V", true}, {"S.K7V", "S*.K7V", true},
        {"X0.K7V", "S*.K7V", false}, {"S0.K7VX", "S*.K7V", false}, {"S0.K7", "S*.K7V", false},
        {"AB", "A?", true}, {"A", "A?", false}, {"anything", "*", true}, {"a.b.c", "*.c", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vcl::MatchesMask(c.name, c.mask), c.match) << c.name << " ~ " << c.mask;
}
