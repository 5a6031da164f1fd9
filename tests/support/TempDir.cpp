/*
 * Gives a test a uniquely named folder and deletes it with all its contents when the object goes.
 * If asked, the constructor saves the resolver's working folder and switches to the new one, and
 * the destructor switches back before deleting. Reads and writes resolve their names through Host,
 * so they land below that folder. The environment lookups at the end give an empty string for an
 * unset variable.
 */
#include "support/TempDir.h"

#include "vcl/Paths.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testing_support {

TempDir::TempDir(bool makeWorkingFolder) : madeWorking_(makeWorkingFolder) {
    std::string pattern = (std::filesystem::temp_directory_path() / "cairnfall-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern holds the real name afterwards.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temp folder");
    path_ = pattern;
    savedWorkingFolder_ = vcl::WorkingFolder();
    if (madeWorking_)
        vcl::SetWorkingFolder(path_);
}

TempDir::~TempDir() {
    if (madeWorking_)
        vcl::SetWorkingFolder(savedWorkingFolder_);
    std::error_code ec;
    // A test may have taken rights off the folder; without them the removal could fail. Both calls
    // report through ec, so the destructor does not throw.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

void TempDir::Write(const std::string& relative, const std::string& bytes) const {
    const std::filesystem::path p = Host(relative);
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

void TempDir::Write(const std::string& relative, const vcl::Bytes& bytes) const {
    Write(relative, std::string(bytes.begin(), bytes.end()));
}

void TempDir::MakeDir(const std::string& relative) const { std::filesystem::create_directories(Host(relative)); }

std::string TempDir::Read(const std::string& relative) const {
    std::ifstream in(Host(relative), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

static std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::string SourceDir() { return Env("CAIRNFALL_SOURCE"); }
std::string BinDir() { return Env("CAIRNFALL_BIN"); }

} // namespace testing_support
