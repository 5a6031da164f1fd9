// Cipher throughput: Transform over 64 MiB, reported as bytes per second.
#include "u_Encrypt.h"

#include <benchmark/benchmark.h>

// The 64 MiB stream is filled once, outside the timed loop, and reused by every pass.
static void BM_Transform64MiB(benchmark::State& state) {
    TEncrypt cipher;
    vcl::TMemoryStream stream(vcl::Bytes(64u << 20, 0x5A));
    int direction = TEncrypt::kEncipher;
    for (auto _ : state) {
        cipher.Transform(stream, direction, 73105357 - 14904, false);
        // Flipping the low bit alternates two direction values between passes.
        direction ^= 1;
        benchmark::DoNotOptimize(stream.Memory()[12345]);
    }
    // 64-bit product: 64 passes already make 2^32 bytes.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(stream.Size()));
}
BENCHMARK(BM_Transform64MiB)->Unit(benchmark::kMillisecond);
