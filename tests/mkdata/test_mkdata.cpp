/*
 * Checks that a data set assembled in memory reaches the disk under the right names, keys and
 * order, and that the demo data agrees with its own manifest. Data goes from DataSet through
 * WriteDataSet into a DATAS folder and a tab-separated manifest, which ReadManifest turns back
 * into rows of disk path, spelled name and key. Enciphered lists are read back with TEncrypt by
 * names relative to the working folder, so a test that reads them switches that shared folder
 * first and puts the saved one back at its end.
 */
#include "DataSet.h"
#include "Generators.h"

#include "u_Encrypt.h"

#include "support/TempDir.h"

#include "vcl/Paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using testing_support::TempDir;

namespace {

// A file that cannot be opened gives no rows, because the first getline fails. A blank line gives
// a row without columns, and an empty column after the last tab is dropped.
std::vector<std::vector<std::string>> ReadManifest(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::vector<std::string>> rows;
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> cols;
        std::stringstream ss(line);
        std::string col;
        while (std::getline(ss, col, '\t'))
            cols.push_back(col);
        rows.push_back(cols);
    }
    return rows;
}

} // namespace

TEST(MkData, WritesEveryFileUnderItsSpelledKeyAndTheFileListLast) {
    TempDir out(false);
    mkdata::DataSet set;
    set.AddText("LANGS.TXT", mkdata::KeyKind::File, vcl::TStringList{"2", "ENGLISH", "DEUTSCH"});
    set.AddText("LEVELS\\SET1\\1.LVL", mkdata::KeyKind::Settings, vcl::TStringList{"level"});
    set.Add("COLLISION\\BOX.COL", mkdata::KeyKind::Plain, vcl::Bytes{1, 2, 3});
    // The last argument keeps this file out of FILELIST.TXT; it still gets a row in the manifest.
    set.AddText("NOTLISTED.TXT", mkdata::KeyKind::File, vcl::TStringList{"x"}, false);
    set.AddFolder("Levels\\Empty");
    mkdata::Keys keys{1111111, 2222222};
    mkdata::WriteDataSet(set, out.Path(), keys);
    EXPECT_TRUE(std::filesystem::is_directory(out.Host("DATAS/LEVELS/EMPTY"))) << "a declared folder exists empty";

    const std::string saved = vcl::WorkingFolder();
    vcl::SetWorkingFolder(out.Host("DATAS"));
    TEncrypt cipher;
    vcl::TStringList list;
    cipher.LoadList("LANGS.TXT", TEncrypt::kDecipher, list, keys.file, false, true);
    EXPECT_EQ(list, (vcl::TStringList{"2", "ENGLISH", "DEUTSCH"}));
    cipher.LoadList("LEVELS\\SET1\\1.LVL", TEncrypt::kDecipher, list, keys.settings, false, true);
    EXPECT_EQ(list, (vcl::TStringList{"level"}));
    EXPECT_EQ(out.Read("DATAS/COLLISION/BOX.COL"), std::string("\x01\x02\x03"));
    cipher.LoadList("FILELIST.TXT", TEncrypt::kDecipher, list, keys.file, false, true);
    // The first line counts the names after it, which stand in the order they were added: four
    // files went in, one was left out, so 3.
    EXPECT_EQ(list, (vcl::TStringList{"3", "LANGS.TXT", "LEVELS\\SET1\\1.LVL", "COLLISION\\BOX.COL"}));
    vcl::SetWorkingFolder(saved);

    const auto rows = ReadManifest(out.Host("datas-manifest.tsv"));
    // Four added files and the file list itself make five rows; the declared folder gets none.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[1], (std::vector<std::string>{"LEVELS/SET1/1.LVL", "LEVELS\\SET1\\1.LVL", "2222222"}));
    // A plain file has key 0 in the manifest, and its bytes above came back exactly as given.
    EXPECT_EQ(rows[2][2], "0");
    EXPECT_EQ(rows.back(), (std::vector<std::string>{"FILELIST.TXT", "FILELIST.TXT", "1111111"}));
}

TEST(MkData, DiskPathsAreUpperCaseWithOneSeparator) {
    // The two backslashes in a row become a single slash.
    EXPECT_EQ(mkdata::DiskPathFor("Sounds\\\\s0.k7v"), "SOUNDS/S0.K7V");
    EXPECT_THROW(mkdata::DiskPathFor("..\\x"), std::runtime_error);
}

// Every file of the shipped demo data deciphers under the spelling and key the manifest names.
TEST(DemoData, ManifestMatchesTheFilesOnDisk) {
    const std::string bin = testing_support::BinDir();
    ASSERT_FALSE(bin.empty());
    const auto rows = ReadManifest(bin + "/datas-manifest.tsv");
    ASSERT_FALSE(rows.empty());
    const std::string saved = vcl::WorkingFolder();
    vcl::SetWorkingFolder(bin + "/DATAS");
    TEncrypt cipher;
    for (const auto& row : rows) {
        ASSERT_EQ(row.size(), 3u);
        EXPECT_TRUE(vcl::FileExists(row[1])) << row[1];
        // The spelled name, backslashes included, has to lead to the very file the first column
        // gives.
        EXPECT_EQ(*vcl::ResolveExisting(row[1]), bin + "/DATAS/" + row[0]);
    }
    vcl::TStringList list;
    // The list is the last row of the manifest, so the key to read it stands in that row's third
    // column.
    cipher.LoadList("FILELIST.TXT", TEncrypt::kDecipher, list, std::stoi(rows.back()[2]), false, true);
    ASSERT_GE(list.Count(), 1);
    // The count leaves out its own line: 3 names make a list of 4 lines.
    EXPECT_EQ(std::stoi(list[0]) + 1, list.Count());
    for (int i = 1; i < list.Count(); ++i)
        EXPECT_TRUE(vcl::FileExists(list[i])) << list[i];
    vcl::SetWorkingFolder(saved);
}

// Each file of the heads-up display and the tutorials is enciphered with the base key its
// loader reads it with: the texts with the settings key, the pictures with the file key.
TEST(DemoData, HudAndTutorialFilesCarryTheKeysTheirLoadersUse) {
    mkdata::DataSet set;
    mkdata::AddMessagePanel(set, "");
    mkdata::AddBigHints(set, "");
    mkdata::AddTutorials(set, "");
    const std::pair<const char*, mkdata::KeyKind> files[] = {
        {"TEXTURES\\PRAX.CFG", mkdata::KeyKind::Settings},   {"TEXTURES\\PRAX.K7P", mkdata::KeyKind::File},
        {"INFOS\\BIGHINTS\\1.TXT", mkdata::KeyKind::Settings}, {"INFOS\\BIGHINTS\\1.K7G", mkdata::KeyKind::File},
        {"INFOS\\BIGHINTS\\2-0.K7G", mkdata::KeyKind::File},  {"INFOS\\BIGHINTS\\2-1.K7G", mkdata::KeyKind::File},
        {"INFOS\\BIGHINTS\\3.TXT", mkdata::KeyKind::Settings}, {"LEVELS\\MAIN\\-5.TUT", mkdata::KeyKind::Settings},
        {"LEVELS\\MAIN\\0.TUT", mkdata::KeyKind::Settings},    {"LEVELS\\MAIN\\0.LVL", mkdata::KeyKind::Settings},
    };
    for (const auto& [spelled, key] : files) {
        const mkdata::DataFile* f = set.Find(spelled);
        // Ends the test before a missing entry is dereferenced.
        ASSERT_NE(f, nullptr) << spelled;
        EXPECT_EQ(f->key, key) << spelled;
    }
    EXPECT_EQ(set.Find("INFOS\\BIGHINTS\\3.K7G"), nullptr);  // the third hint has no picture
}
