// Program entry. For now it finds the data folder, sets the cipher keys and checks the file
// list; the window and the game come on top of this.
#include "u_CheckSystem.h"
#include "u_Encrypt.h"

#include "vcl/Exceptions.h"
#include "vcl/Numbers.h"
#include "vcl/Paths.h"

#include "cairnfall_config.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string ExecutableFolder() {
    char buf[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return ".";
    std::string path(buf, static_cast<std::size_t>(n));
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

} // namespace

int main(int argc, char** argv) {
    const char* env = std::getenv("CAIRNFALL_DATA");
    const std::string data = env && *env ? env : vcl::JoinHostPath(ExecutableFolder(), "DATAS");
    vcl::SetWorkingFolder(data);

    static TEncrypt cipher;
    Cipher = &cipher;
    FileCipherKey = CAIRNFALL_CIPHER_KEY;
    SettingsCipherKey = FileCipherKey;

    static TCheckSystem checkSystem;
    CheckSystem = &checkSystem;
    if (!CheckSystem->CheckFileList("FILELIST.TXT")) {
        std::fprintf(stderr, "some files are missing!   \nProgram terminates...\n");
        return 1;
    }
    std::fprintf(stderr, "CAIRNFALL: data folder %s checked; the window and the game are not built yet.\n",
                 data.c_str());
    return 0;
}
