// The demo data a benchmark runs on: $CAIRNFALL_DATA when set, else DATAS beside the benchmark
// (the build puts both in bin/).
#pragma once

#include <cstdlib>
#include <string>
#include <unistd.h>

inline std::string BenchDataFolder() {
    if (const char* d = std::getenv("CAIRNFALL_DATA"))
        return d;
    char exe[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string path(exe, n > 0 ? std::size_t(n) : 0);
    return path.substr(0, path.rfind('/')) + "/DATAS";
}
