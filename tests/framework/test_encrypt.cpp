/*
 * Pins the cipher down from the bottom up: the key stream, the key made from a file name, the
 * transform of a stream in memory, then lists and files on disk. A key is the base key minus (or
 * plus) the position-weighted sum of the upper-cased name; it seeds a generator whose bytes are
 * added to encipher and subtracted to decipher. A file therefore reads back only under a name that
 * gives the same key. The file tests work with relative names inside a temporary folder.
 */
#include "u_Encrypt.h"

#include "support/TempDir.h"

#include "vcl/Exceptions.h"
#include "vcl/Random.h"

#include <gtest/gtest.h>

#include <algorithm>

using testing_support::TempDir;

namespace {

// Enciphering adds the stream to the data, so zeros come out as the stream itself.
std::vector<int> KeyStream(std::uint32_t seed, std::size_t n) {
    vcl::Bytes zeros(n, 0);
    ApplyKeyStream(zeros.data(), zeros.size(), seed, false);
    return std::vector<int>(zeros.begin(), zeros.end());
}

// The sum Σ position × byte that the key subtracts from the base key.
std::int64_t WeightedSum(const std::string& name) {
    // The base must not be 0, since that gives key 0 whatever the name. One million leaves ample
    // room below for the sums tested here.
    TEncrypt c;
    return 1000000 - static_cast<std::int64_t>(c.KeyFromName(name, 1000000, false));
}

} // namespace

TEST(Cipher, KeyStreamKnownValues) {
    EXPECT_EQ(KeyStream(0, 8), (std::vector<int>{0, 8, 220, 51, 69, 171, 81, 41}));
    // Seed 0 steps to state 1 first, so the stream for seed 1 is that for seed 0 without its first
    // byte.
    EXPECT_EQ(KeyStream(1, 4), (std::vector<int>{8, 220, 51, 69}));
    EXPECT_EQ(KeyStream(0xFFFFFFFFu, 4), (std::vector<int>{247, 51, 132, 33}));
}

TEST(Cipher, InterleavedStreamMatchesOneStepPerByte) {
    // Every length around the eight-lane block size, against the plain one-step-per-byte LCG.
    for (std::size_t n = 0; n < 40; ++n) {
        for (std::uint32_t seed : {0u, 1u, 73105357u, 0x80000000u, 0xFFFFFFFFu}) {
            std::vector<int> expected;
            std::uint32_t s = seed;
            for (std::size_t i = 0; i < n; ++i) {
                s = s * 134775813u + 1u;
                // The stream byte is the top byte of the 32-bit state, taken after the step. From
                // seed 0 the states are 1 and then 0x08088406, which give 0 and 8.
                expected.push_back(static_cast<int>(s >> 24));
            }
            ASSERT_EQ(KeyStream(seed, n), expected) << "n=" << n << " seed=" << seed;
            vcl::Bytes zeros(n, 0);
            ApplyKeyStream(zeros.data(), n, seed, true);
            // Zero minus the stream byte, modulo 256: 8 becomes 248, and the mask turns 256 back
            // into 0 for a stream byte of 0.
            for (std::size_t i = 0; i < n; ++i)
                ASSERT_EQ(zeros[i], (256 - expected[i]) & 255) << "deciphering subtracts, n=" << n;
        }
    }
}

TEST(Cipher, WeightedSumsOfPaths) {
    // Positions count from 1 and letters are upper-cased first: "ab" gives 1 × 65 + 2 × 66 = 197.
    // The two slashes stay distinct: at position 9, codes 92 and 47 differ by 45 × 9 = 405, which
    // is 14904 - 14499.
    const struct { const char* name; std::int64_t sum; } cases[] = {
        {"ab", 197}, {"AB", 197}, {"FIRSTINT.CFG", 5576}, {"firstint.cfg", 5576}, {".\\FIRSTINT.CFG", 7568},
        {"GRAPHICS\\DEFAULT.K7G", 14904}, {"GRAPHICS/DEFAULT.K7G", 14499}, {"SOUNDS\\S0.K7V", 6449},
        {"SOUNDS\\\\S0.K7V", 7578}, {"", 0},
        // The fold ends at both letters of the alphabet's ends, and not one byte beyond.
        {"z", 90}, {"Z", 90}, {"a", 65}, {"zZ", 270}, {"levels\\zz.lvl", 7116}, {"{", 123}, {"`", 96},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WeightedSum(c.name), c.sum) << c.name;
    // Bytes above 127 count as unsigned and are not upper-cased.
    EXPECT_EQ(WeightedSum("\xE4"), 0xE4);
}

TEST(Cipher, KeyFromNameRules) {
    TEncrypt c;
    // Base key 0 stands for "not enciphered", so the name must not turn it into another key.
    EXPECT_EQ(c.KeyFromName("anything", 0, false), 0);
    EXPECT_EQ(c.KeyFromName("ab", 1000, false), 803);
    // The last argument adds the sum instead of subtracting it: 1000 + 197.
    EXPECT_EQ(c.KeyFromName("ab", 1000, true), 1197);
    EXPECT_EQ(c.KeyFromName("ab", -2147483000, false), -2147483197);
}

TEST(Cipher, KeyOverflowRaises) {
    TEncrypt c;
    // The key has to fit 32 signed bits. Both bounds are crossed by the sum 197, and the long
    // name's sum alone, 450004500000, is far beyond them.
    EXPECT_THROW(c.KeyFromName("ab", -2147483647, false), vcl::EIntOverflow);
    EXPECT_THROW(c.KeyFromName("ab", 2147483600, true), vcl::EIntOverflow);
    EXPECT_THROW(c.KeyFromName(std::string(100000, 'Z'), 1, false), vcl::EIntOverflow);
}

TEST(Cipher, KnownCipherText) {
    TEncrypt c;
    vcl::TMemoryStream s(vcl::Bytes{'A', 'B', 'C'});
    // The key is 803, whose first stream byte is 50, so 'A' (65) becomes 115.
    c.Transform(s, TEncrypt::kEncipher, c.KeyFromName("ab", 1000, false), false);
    EXPECT_EQ(s.Data(), (vcl::Bytes{115, 131, 95}));
    c.Transform(s, TEncrypt::kDecipher, 803, false);
    EXPECT_EQ(s.Data(), (vcl::Bytes{'A', 'B', 'C'}));
}

TEST(Cipher, DirectionAndKeyZeroRules) {
    TEncrypt c;
    const vcl::Bytes plain{1, 2, 3, 250};
    vcl::TMemoryStream s(plain);
    c.Transform(s, 2, 12345, false);
    EXPECT_EQ(s.Data(), plain) << "other directions change nothing";
    // DecipherStream skips key 0, while Transform below does not; the check for plain files lies
    // outside Transform.
    c.DecipherStream(s, TEncrypt::kDecipher, 0, false);
    EXPECT_EQ(s.Data(), plain) << "key 0 is a plain file";
    c.Transform(s, TEncrypt::kEncipher, 0, false);
    EXPECT_NE(s.Data(), plain) << "Transform itself runs for key 0 (seed 0 gives 0, 8, 220, 51)";
    // The sums wrap at 256: 250 + 51 = 301 is stored as 45.
    EXPECT_EQ(s.Data(), (vcl::Bytes{1, 10, 223, 45}));
    vcl::TMemoryStream empty;
    c.Transform(empty, TEncrypt::kEncipher, 5, false);
    EXPECT_EQ(empty.Size(), 0u);
    EXPECT_THROW(c.Transform(s, TEncrypt::kEncipher, 5, true), vcl::Exception);
}

TEST(Cipher, NegativeKeySeedsAsUnsigned) {
    TEncrypt c;
    vcl::TMemoryStream s(vcl::Bytes{0, 0, 0, 0});
    // Key -1 becomes seed 0xFFFFFFFF, so the zeros turn into the stream listed for it in
    // KeyStreamKnownValues.
    c.Transform(s, TEncrypt::kEncipher, -1, false);
    EXPECT_EQ(s.Data(), (vcl::Bytes{247, 51, 132, 33}));
}

// Each test gets a new fixture and so its own folder. kBase is far larger than the name sums used
// here, so no key comes out as 0 by accident.
class CipherFiles : public ::testing::Test {
protected:
    TempDir dir;
    TEncrypt cipher;
    static constexpr std::int32_t kBase = 4242000;
};

TEST_F(CipherFiles, SaveListWritesCrLfLinesEnciphered) {
    cipher.SaveList("LIST.TXT", TEncrypt::kEncipher, vcl::TStringList{"x", "y", "z"}, kBase, false, true);
    vcl::TMemoryStream s(vcl::ReadDataFile("LIST.TXT"));
    // Three lines of one character plus CR and LF each; the last line is terminated too.
    ASSERT_EQ(s.Size(), 9u);
    cipher.Transform(s, TEncrypt::kDecipher, cipher.KeyFromName("LIST.TXT", kBase, false), false);
    EXPECT_EQ(std::string(s.Data().begin(), s.Data().end()), "x\r\ny\r\nz\r\n");

    vcl::TStringList back{"stale"};
    cipher.LoadList("list.txt", TEncrypt::kDecipher, back, kBase, false, true);
    EXPECT_EQ(back, (vcl::TStringList{"x", "y", "z"})) << "the key ignores letter case";
}

TEST_F(CipherFiles, BaseKeyZeroIsPlainText) {
    cipher.SaveList("PLAIN.TXT", TEncrypt::kEncipher, vcl::TStringList{"abc"}, 0, false, true);
    EXPECT_EQ(dir.Read("PLAIN.TXT"), "abc\r\n");
    // LF alone, CR alone and an unterminated last line must all split.
    dir.Write("THREE.TXT", std::string("a\nb\rc"));
    vcl::TStringList list;
    cipher.LoadList("THREE.TXT", TEncrypt::kDecipher, list, 0, false, true);
    EXPECT_EQ(list, (vcl::TStringList{"a", "b", "c"}));
}

TEST_F(CipherFiles, NameWhoseSumEqualsTheBaseKeyIsPlain) {
    // 197 - 197 gives key 0, which is written as plain text although the base key is not 0.
    cipher.SaveList("ab", TEncrypt::kEncipher, vcl::TStringList{"hello"}, 197, false, true);
    EXPECT_EQ(dir.Read("ab"), "hello\r\n");
}

TEST_F(CipherFiles, AnotherSpellingDoesNotDecipher) {
    dir.MakeDir("GRAPHICS");
    cipher.SaveList("GRAPHICS\\LIST.TXT", TEncrypt::kEncipher, vcl::TStringList{"line one"}, kBase, false, true);
    vcl::TStringList list;
    // The file opens under this spelling, but the key is 405 higher, so the load yields other text
    // rather than an exception.
    cipher.LoadList("GRAPHICS/LIST.TXT", TEncrypt::kDecipher, list, kBase, false, true);
    EXPECT_NE(list, (vcl::TStringList{"line one"}));
    cipher.LoadList(".\\GRAPHICS\\LIST.TXT", TEncrypt::kDecipher, list, kBase, false, true);
    EXPECT_NE(list, (vcl::TStringList{"line one"}));
    cipher.LoadList("graphics\\list.txt", TEncrypt::kDecipher, list, kBase, false, true);
    EXPECT_EQ(list, (vcl::TStringList{"line one"}));
}

TEST_F(CipherFiles, GeneratorIsUntouchedByLoadsAndSaves) {
    cipher.SaveList("A.TXT", TEncrypt::kEncipher, vcl::TStringList{"1", "2"}, kBase, false, true);
    // Both draws are taken first without any file work; the same seed must then give the same two
    // numbers with loads and saves in between, failed ones included.
    vcl::SetRandSeed(987654321);
    const std::int32_t expected = vcl::Random(1000);
    const std::int32_t expected2 = vcl::Random(1000);

    vcl::SetRandSeed(987654321);
    vcl::TStringList list;
    cipher.LoadList("A.TXT", TEncrypt::kDecipher, list, kBase, false, true);
    EXPECT_EQ(vcl::Random(1000), expected);
    cipher.SaveList("B.TXT", TEncrypt::kEncipher, list, kBase, false, true);
    EXPECT_THROW(cipher.LoadList("MISSING.TXT", TEncrypt::kDecipher, list, kBase, false, true), vcl::EFOpenError);
    EXPECT_EQ(vcl::Random(1000), expected2);
}

TEST_F(CipherFiles, FailedLoadLeavesTheListUnchanged) {
    vcl::TStringList list{"keep"};
    EXPECT_THROW(cipher.LoadList("NONE.TXT", TEncrypt::kDecipher, list, kBase, false, true), vcl::EFOpenError);
    EXPECT_EQ(list, (vcl::TStringList{"keep"}));
}

TEST_F(CipherFiles, FailedSaveKeepsTheOldFileAndReports) {
    cipher.SaveList("FIRSTINT.CFG", TEncrypt::kEncipher, vcl::TStringList{"old"}, kBase, false, true);
    const std::string before = dir.Read("FIRSTINT.CFG");
    // Makes every write fail. The hook is global, so it has to be cleared below before anything
    // else writes.
    vcl::SetWriteFaultHook([](std::size_t) { return false; });
    EXPECT_THROW(cipher.SaveList("FIRSTINT.CFG", TEncrypt::kEncipher, vcl::TStringList{"new", "longer"}, kBase, false,
                                 true),
                 vcl::EFCreateError);
    vcl::SetWriteFaultHook(nullptr);
    EXPECT_EQ(dir.Read("FIRSTINT.CFG"), before);
    EXPECT_THROW(cipher.SaveList("NOFOLDER\\X.CFG", TEncrypt::kEncipher, vcl::TStringList{"x"}, kBase, false, true),
                 vcl::EFCreateError);
}

TEST_F(CipherFiles, ListFilesTakesFilesOnlyWithoutRegardToCase) {
    dir.Write("SOUNDS/S0.K7V", "a");
    dir.Write("SOUNDS/s1.k7v", "b");
    dir.MakeDir("SOUNDS/S2.K7V");
    dir.Write("SOUNDS/.S3.K7V", "c");
    dir.Write("SOUNDS/X0.K7V", "d");
    vcl::TStringList list{"stale"};
    cipher.ListFiles("Sounds\\S*.K7V", list);
    // Sorted so that the order in which the folder is read does not matter; upper case sorts
    // before lower case.
    std::vector<std::string> names = list.Lines();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"S0.K7V", "s1.k7v"}));
    // The list still holds two names here, so a count of 0 shows that a search without matches
    // empties it.
    cipher.ListFiles("NOFOLDER\\*.*", list);
    EXPECT_EQ(list.Count(), 0);
    cipher.ListFiles("..\\*", list);
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(CipherFiles, LoadFileDeciphersUnderTheSpelledPath) {
    dir.MakeDir("GRAPHICS");
    const vcl::Bytes plain{0x89, 'P', 'N', 'G', 0, 1, 2, 3, 4, 5, 6};
    vcl::TMemoryStream s(plain);
    cipher.Transform(s, TEncrypt::kEncipher, cipher.KeyFromName("GRAPHICS\\DEFAULT.K7G", kBase, false), false);
    // The bytes are already enciphered in memory; the key came from the same spelling as the path,
    // which LoadFile relies on.
    s.SaveToFile("GRAPHICS\\DEFAULT.K7G");
    EXPECT_EQ(cipher.LoadFile("Graphics\\Default.k7g", kBase).Data(), plain);
    EXPECT_NE(cipher.LoadFile("GRAPHICS/DEFAULT.K7G", kBase).Data(), plain);
    EXPECT_THROW(cipher.LoadFile("GRAPHICS\\NONE.K7G", kBase), vcl::EFOpenError);
}
