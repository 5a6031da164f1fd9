// Load time of the demo meshes: our 3DS reader against a general-purpose 3DS importer on the same
// bytes in the same run, plus the whole model build (geometry, normals, buffers on the recording
// device). Prints the per-pass times and their ratio after the table:
//   ours_read_ms=<ms> assimp_read_ms=<ms> ours_over_assimp=<ratio> model_build_ms=<ms>
#include "qd_engine.h"
#include "u_qd3dsloader.h"
#include "u_qdmodel.h"

#include "DataSet.h"
#include "Generators.h"

#include "d3d8/d3d8test.h"
#include "vcl/Cp1252.h"

#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// Every model file of the demo data, deciphered: the bytes both readers get.
const std::vector<vcl::Bytes>& DemoModels() {
    static const std::vector<vcl::Bytes> files = [] {
        mkdata::DataSet set;
        mkdata::AddModels(set, "");
        std::vector<vcl::Bytes> out;
        for (const mkdata::DataFile& f : set.Files()) {
            const std::string up = vcl::UpperCaseAscii(f.spelledPath);
            if (up.size() > 4 && up.compare(up.size() - 4, 4, ".K7M") == 0)
                out.push_back(f.bytes);
        }
        return out;
    }();
    return files;
}

void BM_OurReader(benchmark::State& state) {
    std::size_t objects = 0;
    for (auto _ : state) {
        for (const vcl::Bytes& b : DemoModels()) {
            vcl::TMemoryStream s(b);
            T3DSLoader loader;
            T3DModel scene;
            if (!loader.Load(scene, "", &s))
                state.SkipWithError("a demo model did not load");
            objects += scene.Objects.size();
        }
    }
    benchmark::DoNotOptimize(objects);
    state.counters["files"] = double(DemoModels().size());
}

void BM_AssimpReader(benchmark::State& state) {
    std::size_t meshes = 0;
    Assimp::Importer importer;
    for (auto _ : state) {
        for (const vcl::Bytes& b : DemoModels()) {
            const aiScene* scene = importer.ReadFileFromMemory(b.data(), b.size(), 0, "3ds");
            if (!scene)
                state.SkipWithError(importer.GetErrorString());
            else
                meshes += scene->mNumMeshes;
        }
    }
    benchmark::DoNotOptimize(meshes);
    state.counters["files"] = double(DemoModels().size());
}

void BM_ModelBuild(benchmark::State& state) {
    IDirect3D8* d3d = D3D8CreateRecordingObject();
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = 640;
    p.BackBufferHeight = 480;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.Windowed = 1;
    IDirect3DDevice8* device = nullptr;
    d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device);
    TQDEngine* const saved = Engine;
    TQDEngine engine;  // the models are built on the engine's device
    device->AddRef();
    engine.Device = device;
    Engine = &engine;
    for (auto _ : state) {
        for (const vcl::Bytes& b : DemoModels()) {
            vcl::TMemoryStream s(b);
            TQDModel model;
            if (model.LoadFromStream(s, false) != S_OK)
                state.SkipWithError("a demo model did not build");
        }
        D3D8RecordedCalls(device)->clear();
    }
    Engine = saved;
    device->Release();
    d3d->Release();
}

BENCHMARK(BM_OurReader)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AssimpReader)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ModelBuild)->Unit(benchmark::kMicrosecond);

// Keeps the mean real time of every benchmark, in milliseconds per pass over all files.
class Collector : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (!r.error_occurred && r.iterations > 0)
                ms[r.benchmark_name()] = r.GetAdjustedRealTime() / 1000.0;  // reported in microseconds
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> ms;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Collector reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto get = [&](const char* name) {
        const auto it = reporter.ms.find(name);
        return it == reporter.ms.end() ? 0.0 : it->second;
    };
    const double ours = get("BM_OurReader"), theirs = get("BM_AssimpReader");
    if (ours > 0 && theirs > 0)
        std::printf("ours_read_ms=%.4f assimp_read_ms=%.4f ours_over_assimp=%.3f model_build_ms=%.4f\n", ours,
                    theirs, ours / theirs, get("BM_ModelBuild"));
    benchmark::Shutdown();
    return 0;
}
