// A fresh folder under the system's temp folder for one test, removed afterwards; optionally
// made the working folder of the data-path resolver for the test's lifetime.
#pragma once

#include "vcl/Streams.h"

#include <string>

namespace testing_support {

class TempDir {
public:
    explicit TempDir(bool makeWorkingFolder = true);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return path_; }
    std::string Host(const std::string& relative) const { return path_ + "/" + relative; }

    // Writes a file (creating its folders) below the folder; relative uses '/'.
    void Write(const std::string& relative, const std::string& bytes) const;
    void Write(const std::string& relative, const vcl::Bytes& bytes) const;
    void MakeDir(const std::string& relative) const;
    std::string Read(const std::string& relative) const;

private:
    std::string path_;
    std::string savedWorkingFolder_;
    bool madeWorking_;
};

// A folder of the build or source tree handed to tests through the environment.
std::string SourceDir();  // CAIRNFALL_SOURCE
std::string BinDir();     // CAIRNFALL_BIN (the game, DATAS and the manifest)

} // namespace testing_support
