/*
 * Resolves spelled data paths to host paths and does folder work through them: testing, creating,
 * deleting and listing. A spelled path is first split into checked components, then each is
 * matched against the real folder contents, starting at the working folder, so the system calls
 * get the true letter case. The working folder is shared state for the whole process, and a change
 * affects the paths resolved after it. Wildcard matching stands apart and works on names alone.
 */
#include "vcl/Paths.h"

#include "vcl/Cp1252.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace vcl {
namespace {

std::string g_workingFolder = ".";

bool StatPath(const std::string& host, struct stat& st) { return ::stat(host.c_str(), &st) == 0; }

// The entry of `folder` whose name equals `component` without regard to case; an exact match wins.
std::optional<std::string> MatchComponent(const std::string& folder, const std::string& component) {
    // Trying the given spelling first lets an exact match win and saves reading the folder in the
    // usual case.
    struct stat st;
    if (StatPath(JoinHostPath(folder, component), st))
        return component;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return std::nullopt;
    std::vector<std::string> found;
    while (dirent* e = ::readdir(dir)) {
        if (SameTextAscii(e->d_name, component))
            found.emplace_back(e->d_name);
    }
    ::closedir(dir);
    if (found.empty())
        return std::nullopt;
    // The order of readdir is not defined, so sorting makes the choice repeatable when several
    // names differ only in case. Capitals sort first: "A.TXT" is taken before "a.txt".
    std::sort(found.begin(), found.end());
    return found.front();
}

// The count lets a caller stop before the last component, which may not exist yet. A count of 0
// gives the working folder.
std::optional<std::string> ResolveComponents(const std::vector<std::string>& parts, std::size_t count) {
    std::string host = g_workingFolder;
    for (std::size_t i = 0; i < count; ++i) {
        auto match = MatchComponent(host, parts[i]);
        if (!match)
            return std::nullopt;
        host = JoinHostPath(host, *match);
    }
    return host;
}

} // namespace

void SetWorkingFolder(const std::string& hostPath) { g_workingFolder = hostPath.empty() ? "." : hostPath; }
const std::string& WorkingFolder() { return g_workingFolder; }

std::string JoinHostPath(const std::string& folder, const std::string& name) {
    if (folder.empty())
        return name;
    if (folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

// An empty list is not a failure: it means the path names the working folder itself, as "." or
// ".\" does. Callers must tell it apart from no value.
std::optional<std::vector<std::string>> SplitDataPath(const std::string& spelled) {
    if (spelled.empty())
        return std::nullopt;
    if (spelled[0] == '\\' || spelled[0] == '/')
        return std::nullopt;                       // rooted
    if (spelled.size() >= 2 && spelled[1] == ':')
        return std::nullopt;                       // drive letter
    std::vector<std::string> parts;
    std::string current;
    // Ends the current component and returns false only for "..". Empty components come from
    // repeated or trailing separators, so "A\\.\B" splits into A and B.
    auto flush = [&]() -> bool {
        if (current.empty() || current == ".") {
            current.clear();
            return true;
        }
        if (current == "..")
            return false;
        parts.push_back(current);
        current.clear();
        return true;
    };
    for (char c : spelled) {
        if (c == '\\' || c == '/') {
            if (!flush())
                return std::nullopt;
        } else if (c == '\0') {
            // A zero byte would end the path early in the system calls, which would then act on a
            // different name from the one checked here.
            return std::nullopt;
        } else {
            current += c;
        }
    }
    // The last component has no separator after it, so it is still pending here, and a final ".."
    // is caught at this point.
    if (!flush())
        return std::nullopt;
    return parts;
}

std::optional<std::string> ResolveExisting(const std::string& spelled) {
    auto parts = SplitDataPath(spelled);
    if (!parts)
        return std::nullopt;
    return ResolveComponents(*parts, parts->size());
}

std::optional<std::string> ResolveForCreate(const std::string& spelled) {
    auto parts = SplitDataPath(spelled);
    // An empty list names the working folder, which leaves no last component to create.
    if (!parts || parts->empty())
        return std::nullopt;
    auto folder = ResolveComponents(*parts, parts->size() - 1);
    if (!folder)
        return std::nullopt;
    struct stat st;
    if (!StatPath(*folder, st) || !S_ISDIR(st.st_mode))
        return std::nullopt;
    const std::string& last = parts->back();
    // Reusing the existing entry's spelling makes a write replace that file instead of adding a
    // second one that differs only in case.
    auto match = MatchComponent(*folder, last);
    return JoinHostPath(*folder, match ? *match : last);
}

bool FileExists(const std::string& spelled) {
    auto host = ResolveExisting(spelled);
    struct stat st;
    return host && StatPath(*host, st) && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& spelled) {
    auto parts = SplitDataPath(spelled);
    // ResolveExisting refuses empty text, so the working folder has to be recognised before it is
    // called.
    if (spelled.empty() || (parts && parts->empty()))
        return true;                                // the working folder itself
    auto host = ResolveExisting(spelled);
    struct stat st;
    return host && StatPath(*host, st) && S_ISDIR(st.st_mode);
}

bool CreateDir(const std::string& spelled) {
    // An existing folder counts as success. A regular file of that name does not: it gets past
    // this test, and mkdir then fails.
    if (DirectoryExists(spelled))
        return true;
    auto host = ResolveForCreate(spelled);
    if (!host)
        return false;
    return ::mkdir(host->c_str(), 0777) == 0;
}

bool DeleteDataFile(const std::string& spelled) {
    auto host = ResolveExisting(spelled);
    struct stat st;
    // Folders are excluded here. When the name is a link to a file, unlink removes the link and
    // leaves its target.
    if (!host || !StatPath(*host, st) || S_ISDIR(st.st_mode))
        return false;
    return ::unlink(host->c_str()) == 0;
}

std::vector<FolderEntry> ListFolder(const std::string& spelledFolder) {
    std::vector<FolderEntry> out;
    std::optional<std::string> host;
    auto parts = SplitDataPath(spelledFolder);
    if (spelledFolder.empty() || (parts && parts->empty()))
        host = g_workingFolder;
    else
        host = ResolveExisting(spelledFolder);
    if (!host)
        return out;
    DIR* dir = ::opendir(host->c_str());
    if (!dir)
        return out;
    while (dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat st;
        FolderEntry entry;
        entry.name = name;
        // An entry that stat cannot follow, such as a broken link, is still listed, but not as a
        // folder.
        entry.isDirectory = StatPath(JoinHostPath(*host, name), st) && S_ISDIR(st.st_mode);
        out.push_back(entry);
    }
    ::closedir(dir);
    return out;
}

// When a character fails to match, the last '*' takes one more and the mask resumes just after it.
// With name "aab" and mask "*ab", the second 'a' fails against 'b', so the star takes the first
// 'a' and "ab" then matches. Returning to an earlier star is never needed, because the later one
// can absorb the same characters.
bool MatchesMask(const std::string& name, const std::string& mask) {
    // Iterative wildcard match with one back-tracking point for the last '*'.
    std::size_t n = 0, m = 0, starM = std::string::npos, starN = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == '?' || UpperAscii(mask[m]) == UpperAscii(name[n]))) {
            ++n;
            ++m;
        } else if (m < mask.size() && mask[m] == '*') {
            starM = m++;
            starN = n;
        } else if (starM != std::string::npos) {
            m = starM + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Stars left over at the end match an empty run.
    while (m < mask.size() && mask[m] == '*')
        ++m;
    return m == mask.size();
}

} // namespace vcl
