// The data-path resolver. Loaders spell Windows paths relative to the working folder
// ("LEVELS\SET1\1.LVL", "Sounds\S*.K7V"); this turns them into host paths: '\' becomes '/',
// repeated separators collapse, "." components drop out and each component is matched without
// regard to letter case. Absolute paths and ".." components are refused as missing, so nothing
// read from a data file can reach outside the working folder.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vcl {

// The folder every relative data path is resolved in ("." until set).
void SetWorkingFolder(const std::string& hostPath);
const std::string& WorkingFolder();

// The components of a spelled path, or nothing when it is empty, absolute or has "..".
std::optional<std::vector<std::string>> SplitDataPath(const std::string& spelled);

// Host path of an existing file or folder that the spelled path names.
std::optional<std::string> ResolveExisting(const std::string& spelled);

// Host path at which to create or replace the named file: its folder must exist; the last
// component takes the letter case of an existing entry, else the spelling given.
std::optional<std::string> ResolveForCreate(const std::string& spelled);

bool FileExists(const std::string& spelled);       // a regular file (or a link to one)
bool DirectoryExists(const std::string& spelled);

// Creates the folder a spelled path names (its parent must exist); true when it exists afterwards.
bool CreateDir(const std::string& spelled);

// Deletes the named file; true when it was there and is gone.
bool DeleteDataFile(const std::string& spelled);

struct FolderEntry {
    std::string name;
    bool isDirectory = false;
};

// Entries of a folder named by a spelled path ("" is the working folder), in the order the
// file system returns them; "." and ".." are left out. A missing folder gives an empty list.
std::vector<FolderEntry> ListFolder(const std::string& spelledFolder);

// Windows wildcard match ('*' any run, '?' one character), letters without regard to case.
bool MatchesMask(const std::string& name, const std::string& mask);

// Appends a component to a host path with one '/'.
std::string JoinHostPath(const std::string& folder, const std::string& name);

} // namespace vcl
