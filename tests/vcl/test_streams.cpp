// Whole-file reads and the atomic write: size limits per kind of file, the temporary file made
// exclusively under an unpredictable name, links planted in its way, and what a killed write
// leaves for the next start to clear.
#include "support/TempDir.h"

#include "vcl/Exceptions.h"
#include "vcl/Paths.h"
#include "vcl/Streams.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <set>

using testing_support::TempDir;

namespace {

namespace fs = std::filesystem;

// The pointer leads into the string's own buffer, so it holds only as long as the string does. A
// temporary passed inside a call lives until that whole call has returned, which covers a write.
const std::uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const std::uint8_t*>(s.data()); }

// A file of the given length that takes no room on disk.
void SparseFile(const std::string& host, std::uint64_t length) {
    // Cutting the file to nothing first means that the later ftruncate only lengthens it, so the
    // whole length is one hole that reads as zeros.
    const int fd = ::open(host.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(length)), 0);
    ::close(fd);
}

// Looks at the top level only and gives folders and links by name too. Being a set, it compares
// equal whatever order the directory yields.
std::set<std::string> Names(const TempDir& dir) {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(dir.Path()))
        out.insert(e.path().filename().string());
    return out;
}

// This is the peak of the process, which never falls. The difference between two calls is
// therefore how far the work between them pushed the peak up.
long MaxResidentKiB() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

} // namespace

TEST(FileLimits, KindsFollowTheExtension) {
    // The letters' case and the folders before the name make no difference, and only the last
    // extension counts: PICTURE.K7G.BAK is Other, not a picture.
    const struct {
        const char* name;
        vcl::TDataFileKind kind;
    } cases[] = {
        {"FIRSTINT.CFG", vcl::TDataFileKind::Settings},
        {"cairnfall.cfg", vcl::TDataFileKind::Settings},
        {"TEXTURES\\PRAX.CFG", vcl::TDataFileKind::Settings},
        {"FILELIST.TXT", vcl::TDataFileKind::TextList},
        {"LEVELS\\SET1\\3.LVL", vcl::TDataFileKind::TextList},
        {"LEVELS\\SET1\\-1.TUT", vcl::TDataFileKind::TextList},
        {"LEVELS\\SET1\\HISCORE\\3.REC", vcl::TDataFileKind::TextList},
        {"LEVELS\\SET1\\TGR\\3.RTG", vcl::TDataFileKind::TextList},
        {"FONTS\\DEMO.OFS", vcl::TDataFileKind::TextList},
        {"GRAPHICS\\DEFAULT.K7G", vcl::TDataFileKind::Picture},
        {"graphics\\cursor.k7p", vcl::TDataFileKind::Picture},
        {"MESHES\\STONES\\D1.K7M", vcl::TDataFileKind::Model},
        {"SOUNDS\\S3.K7V", vcl::TDataFileKind::Sound},
        {"MUSIC\\MENU.OGG", vcl::TDataFileKind::Music},
        {"MESHES\\STONES\\D1.COL", vcl::TDataFileKind::CollisionShape},
        {"README", vcl::TDataFileKind::Other},
        {"PICTURE.K7G.BAK", vcl::TDataFileKind::Other},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vcl::DataFileKindOf(c.name), c.kind) << c.name;
    // Generous, but ordered as the kinds' files are: settings are the smallest.
    EXPECT_GE(vcl::DataFileLimit(vcl::TDataFileKind::Settings), 64u * 1024);
    // Room for 4096 by 4096 pixels of four bytes, which is 67108864 bytes. The u on the first
    // factor keeps the product unsigned.
    EXPECT_GE(vcl::DataFileLimit(vcl::TDataFileKind::Picture), 4096u * 4096 * 4);
    EXPECT_LT(vcl::DataFileLimit(vcl::TDataFileKind::Settings), vcl::DataFileLimit(vcl::TDataFileKind::TextList));
    EXPECT_LT(vcl::DataFileLimit(vcl::TDataFileKind::Sound), vcl::DataFileLimit(vcl::TDataFileKind::Music));
}

// A file one byte over the limit of its kind is refused as damaged, without its length ever
// being allocated; a file at the limit reads.
TEST(FileLimits, OversizedFilesAreDamaged) {
    TempDir dir;
    const char* const names[] = {"FIRSTINT.CFG", "FILELIST.TXT", "LEVELS.LVL", "PIC.K7G", "PIC.K7P", "MODEL.K7M",
                                 "S1.K7V",       "MENU.OGG",     "D1.COL",     "OTHER.BIN"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const std::size_t limit = vcl::DataFileLimit(vcl::DataFileKindOf(name));
        // One byte over is the shortest length that must be refused. The file is sparse, so even
        // the largest limit costs no disk space here.
        SparseFile(dir.Host(name), limit + 1);
        // Taken anew for each name, so that growth in one round is not charged to the next.
        const long before = MaxResidentKiB();
        EXPECT_THROW(vcl::ReadDataFile(name), vcl::EDamagedFile);
        // ReadDataFile names the damage, while users of a stream need to handle EFOpenError only.
        // EXPECT_THROW also accepts a type derived from the one named.
        EXPECT_THROW(vcl::TMemoryStream().LoadFromFile(name), vcl::EFOpenError) << "callers see an open error";
        EXPECT_LT(MaxResidentKiB() - before, 16 * 1024) << "nothing near the file's size was allocated";
    }
    // The limit itself is still allowed, so the comparison in the reader has to be "greater than".
    // The 100-byte file below shows the same: a limit of 100 reads it, 99 refuses it.
    SparseFile(dir.Host("FIRSTINT.CFG"), vcl::DataFileLimit(vcl::TDataFileKind::Settings));
    EXPECT_EQ(vcl::ReadDataFile("FIRSTINT.CFG").size(), vcl::DataFileLimit(vcl::TDataFileKind::Settings));
    // A caller's own limit holds over the kind's.
    dir.Write("SMALL.TXT", std::string(100, 'x'));
    EXPECT_EQ(vcl::ReadDataFile("SMALL.TXT", 100).size(), 100u);
    EXPECT_THROW(vcl::ReadDataFile("SMALL.TXT", 99), vcl::EDamagedFile);
}

TEST(FileLimits, AHugeSparseSettingsFileIsRefusedAtOnce) {
    TempDir dir;
    SparseFile(dir.Host("FIRSTINT.CFG"), std::uint64_t(1) << 30);
    const auto start = std::chrono::steady_clock::now();
    const long before = MaxResidentKiB();
    EXPECT_THROW(vcl::ReadDataFile("FIRSTINT.CFG"), vcl::EDamagedFile);
    EXPECT_LT(MaxResidentKiB() - before, 16 * 1024);
    // Reading a gibibyte of zeros takes seconds; the refusal looks at the length only.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(FileLimits, NoRegularFileIsRefusedWithoutWaiting) {
    TempDir dir;
    // Nothing ever opens the writing end, so a reader that waited for one would hang the test
    // instead of failing it.
    ASSERT_EQ(::mkfifo(dir.Host("FIRSTINT.CFG").c_str(), 0600), 0);
    // Opening a pipe for reading waits for a writer unless asked not to.
    EXPECT_THROW(vcl::ReadDataFile("FIRSTINT.CFG"), vcl::EFOpenError);
}

TEST(AtomicWrite, TemporaryNamesAreOursAndUnpredictable) {
    TempDir dir;
    std::set<std::string> temps;
    // The hook runs during a write, while the temporary file is there to be seen, and returning
    // true lets the write go on. Several calls in one write add the same name once, as the names
    // go into a set.
    vcl::SetWriteFaultHook([&](std::size_t) {
        for (const auto& name : Names(dir))
            if (name != "FIRSTINT.CFG")
                temps.insert(name);
        return true;
    });
    for (int i = 0; i < 5; ++i) {
        const std::string text = "run " + std::to_string(i);
        vcl::WriteDataFile("FIRSTINT.CFG", Bytes(text), text.size());
    }
    // The hook outlives this scope but refers to locals of the test, so it has to be taken out
    // before they go.
    vcl::SetWriteFaultHook(nullptr);
    EXPECT_EQ(dir.Read("FIRSTINT.CFG"), "run 4");
    ASSERT_EQ(temps.size(), 5u) << "a new name for every write";
    const std::string pid = std::to_string(::getpid());
    for (const auto& t : temps) {
        EXPECT_TRUE(vcl::IsTemporaryWriteName(t)) << t;
        // A search from the back that may start only at position 0 succeeds just when the name
        // begins with this text.
        EXPECT_EQ(t.rfind(".FIRSTINT.CFG.tmp-", 0), 0u) << t;
        // The fixed part has 18 characters, so the whole name must have at least 30.
        EXPECT_GE(t.size(), std::string(".FIRSTINT.CFG.tmp-").size() + 12) << t;
        EXPECT_EQ(t.find(pid), std::string::npos) << "the process number is no part of it: " << t;
    }
    EXPECT_EQ(Names(dir), std::set<std::string>{"FIRSTINT.CFG"}) << "no temporary file stays";
}

// Whatever waits at the temporary name (a link to a file elsewhere, a dangling link, a file of
// someone else's) is neither followed nor overwritten; the write takes another name.
TEST(AtomicWrite, SomethingPlantedAtTheTemporaryNameIsLeftAlone) {
    // Lives across all the cases, so its one victim file is checked again after each way of
    // planting.
    TempDir outside(false);
    outside.Write("victim.txt", "precious");
    const struct {
        const char* what;
        std::function<void(const std::string&)> plant;
    } cases[] = {
        {"a link to a file outside", [&](const std::string& at) {
             ASSERT_EQ(::symlink(outside.Host("victim.txt").c_str(), at.c_str()), 0);
         }},
        {"a link to a file that does not exist yet", [&](const std::string& at) {
             // Creating a file through a dangling link would make new.txt in the other folder. Its
             // absence is checked after the write.
             ASSERT_EQ(::symlink(outside.Host("new.txt").c_str(), at.c_str()), 0);
         }},
        {"a plain file", [&](const std::string& at) {
             std::FILE* f = std::fopen(at.c_str(), "w");
             ASSERT_NE(f, nullptr);
             std::fputs("planted", f);
             std::fclose(f);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.Write("FIRSTINT.CFG", "old");
        // The hook below supplies only the part after ".tmp-"; the writer puts the point, the
        // target's name and ".tmp-" before it. The two must agree, or the write would never meet
        // the planted file.
        const std::string planted = dir.Host(".FIRSTINT.CFG.tmp-planted");
        c.plant(planted);
        int asked = 0;
        // The first request gets the name already taken and later ones get a free name, so a count
        // of two means one collision and one retry.
        vcl::SetTemporaryNameHook([&] { return ++asked == 1 ? std::string("planted") : std::string("second"); });
        vcl::WriteDataFile("FIRSTINT.CFG", Bytes(std::string("new")), 3);
        EXPECT_EQ(asked, 2) << "the planted name was given up";
        EXPECT_EQ(dir.Read("FIRSTINT.CFG"), "new");
        EXPECT_EQ(outside.Read("victim.txt"), "precious");
        EXPECT_FALSE(fs::exists(outside.Host("new.txt")));
        // is_symlink looks at the link itself and so holds for the dangling one too, which a plain
        // exists() would report as missing.
        EXPECT_TRUE(fs::is_symlink(planted) || fs::is_regular_file(planted)) << "left where it was";

        // Only planted names to be had: the write fails and the old file stays.
        vcl::SetTemporaryNameHook([] { return std::string("planted"); });
        // Every request gives the same taken name, so this returns only because the writer stops
        // trying after some number of attempts.
        EXPECT_THROW(vcl::WriteDataFile("FIRSTINT.CFG", Bytes(std::string("newer")), 5), vcl::EFCreateError);
        vcl::SetTemporaryNameHook(nullptr);
        EXPECT_EQ(dir.Read("FIRSTINT.CFG"), "new");
        EXPECT_EQ(outside.Read("victim.txt"), "precious");
    }
}

TEST(AtomicWrite, TheNewFileKeepsTheOldPermissions) {
    TempDir dir;
    // The umask belongs to the whole process. It is fixed here so that 0666 less 022 gives 0644
    // whatever the caller's setting, and put back at the end.
    const mode_t mask = ::umask(022);
    vcl::WriteDataFile("NEW.CFG", Bytes(std::string("a")), 1);
    struct stat st{};
    ASSERT_EQ(::stat(dir.Host("NEW.CFG").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u) << "a new file: 0666 less the umask";
    // 0664 is the telling case: creating a file with that mode under umask 022 gives 0644, so the
    // writer has to set the mode explicitly. The other two are narrower than the default and must
    // not be widened.
    for (const mode_t mode : {0600, 0640, 0664}) {
        ASSERT_EQ(::chmod(dir.Host("NEW.CFG").c_str(), mode), 0);
        vcl::WriteDataFile("NEW.CFG", Bytes(std::string("b")), 1);
        ASSERT_EQ(::stat(dir.Host("NEW.CFG").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, mode);
    }
    ::umask(mask);
}

TEST(AtomicWrite, TemporaryNamesAreRecognised) {
    // A name counts when it has a leading point, something before ".tmp-", and after it a part
    // that is not empty and holds neither a hyphen nor a point.
    const struct {
        const char* name;
        bool ours;
    } cases[] = {
        {".FIRSTINT.CFG.tmp-AbC123xyz789", true},
        {".FIRSTINT.CFG.tmp-4711", true},  // the process-numbered names of earlier versions
        {".1.REC.tmp-q", true},
        {"FIRSTINT.CFG", false},
        {"FIRSTINT.CFG.tmp-4711", false},  // no leading point: not a name we make
        {".FIRSTINT.CFG", false},
        {".FIRSTINT.CFG.tmp-", false},
        {".FIRSTINT.CFG.tmp-12-34", false},
        {".FIRSTINT.CFG.tmp-12.bak", false},
        {".tmp-1234", false},
        {".", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vcl::IsTemporaryWriteName(c.name), c.ours) << c.name;
}

// A write killed half-way leaves its temporary file; the clean-up at the next start removes it
// and every other of our naming, and nothing else.
TEST(AtomicWrite, TemporaryFilesOfAKilledWriteAreRemovedLater) {
    TempDir dir;
    dir.Write("FIRSTINT.CFG", "old");
    // The write has to die in a process of its own, since SIGKILL cannot be caught and no clean-up
    // code runs after it.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const std::string big(300000, 'n');
        vcl::SetWriteFaultHook([](std::size_t written) {
            // A call with nothing written yet passes; the kill comes once some bytes are down,
            // when the temporary file surely exists.
            if (written > 0)
                ::raise(SIGKILL);
            return true;
        });
        // Should the write finish after all, _exit leaves without running destructors a second
        // time in the child, and the WIFSIGNALED check below fails.
        vcl::WriteDataFile("FIRSTINT.CFG", Bytes(big), big.size());
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(dir.Read("FIRSTINT.CFG"), "old");
    std::set<std::string> left = Names(dir);
    left.erase("FIRSTINT.CFG");
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(vcl::IsTemporaryWriteName(*left.begin())) << *left.begin();

    TempDir outside(false);
    outside.Write("victim.txt", "precious");
    dir.Write(".CAIRNFALL.CFG.tmp-4711", "stale");
    dir.Write(".hidden", "keep");
    dir.Write("NOTES.tmp-1", "keep");
    // A folder stays even though its name fits the pattern, while the link made next is removed as
    // a directory entry.
    dir.MakeDir(".FOLDER.tmp-1");
    ASSERT_EQ(::symlink(outside.Host("victim.txt").c_str(), dir.Host(".LINK.tmp-1").c_str()), 0);
    dir.Write("LEVELS/SET1/HISCORE/.1.REC.tmp-x1", "stale");

    // The three are the killed write's file, .CAIRNFALL.CFG.tmp-4711 and .LINK.tmp-1. Subfolders
    // are not entered, so the file under HISCORE waits for the call that names its folder.
    EXPECT_EQ(vcl::RemoveStaleTemporaryFiles(""), 3u);
    EXPECT_EQ(Names(dir), (std::set<std::string>{"FIRSTINT.CFG", ".hidden", "NOTES.tmp-1", ".FOLDER.tmp-1", "LEVELS"}));
    EXPECT_EQ(outside.Read("victim.txt"), "precious") << "a link goes, never what it points at";
    // The folder is given in small letters with backslashes and must still find
    // LEVELS/SET1/HISCORE on disk.
    EXPECT_EQ(vcl::RemoveStaleTemporaryFiles("levels\\set1\\hiscore"), 1u);
    EXPECT_TRUE(fs::is_empty(dir.Host("LEVELS/SET1/HISCORE")));
    EXPECT_EQ(vcl::RemoveStaleTemporaryFiles("NO\\SUCH\\FOLDER"), 0u);
}
