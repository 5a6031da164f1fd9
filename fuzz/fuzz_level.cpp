// The level file reader over any text: a file it accepts keeps every count, kind, shape and
// index within the level data's tables, and loading it (a preview) commits it without harm; a
// file it refuses leaves the level data as it was.
#include "u_Encrypt.h"
#include "u_LevelFile.h"
#include "u_MainGame.h"

#include "vcl/Paths.h"
#include "vcl/Streams.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

bool Finite(const D3DXVECTOR3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

void Check(const TLevelFile& f) {
    if (f.KindCount < 1 || f.KindCount > kMaxKinds || f.PreviewCount < 1 || f.PreviewCount > 13 ||
        f.MeshLetters.size() < 2)
        __builtin_trap();
    for (int i = 1; i <= f.KindCount; ++i)
        if (f.KindShapes[static_cast<std::size_t>(i)] < 1 || !std::isfinite(f.KindMasses[static_cast<std::size_t>(i)]))
            __builtin_trap();
    for (int i = 1; i <= kMaxSequence; ++i) {
        const int kind = f.Sequence[static_cast<std::size_t>(i)];
        if (i <= f.SequenceLength ? (kind < 1 || kind > f.KindCount) : kind != 0)
            __builtin_trap();
    }
    if (f.Messages.Count() != f.BlockSizes[0] + f.BlockSizes[1] + f.BlockSizes[2])
        __builtin_trap();
    for (const std::string& m : f.Messages.Lines())
        if (m.size() > 255)
            __builtin_trap();
    if (!Finite(f.SecondLight) || !std::isfinite(f.SecondLightRadius) || !Finite(f.SkyBoxSpinSpeeds) ||
        !std::isfinite(f.CameraDistance) || !std::isfinite(f.FogStart) || !std::isfinite(f.FogEnd))
        __builtin_trap();
    for (int j = 1; j <= 3; ++j)
        if (f.AddOnLines[static_cast<std::size_t>(j)].FieldCount < 0 || f.AddOnLines[static_cast<std::size_t>(j)].FieldCount > 5)
            __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string folder = [] {
        char name[] = "/tmp/cairnfall-fuzz-level-XXXXXX";
        const char* made = mkdtemp(name);
        return std::string(made ? made : "/tmp");
    }();
    vcl::TStringList lines;
    lines.SetText(data, size);
    TLevelReadContext context;
    context.Level = static_cast<std::int16_t>(size % 7) - 2;
    context.RecordStones = static_cast<std::uint8_t>(size % 256);
    context.Language = static_cast<std::uint8_t>(size % 2);
    TLevelFile f;
    std::string why;
    const bool accepted = ReadLevelFile(lines, context, f, why);
    if (accepted)
        Check(f);
    else if (why.empty())
        __builtin_trap();

    // The same text as a level file of the game (plain, no cipher), loaded for the menu's preview.
    vcl::SetWorkingFolder(folder);
    FileCipherKey = SettingsCipherKey = 0;
    LevelSetList = vcl::TStringList{"SET"};
    CurrentLevelSet = 0;
    CurrentLevel = 1;
    vcl::CreateDir("LEVELS");
    vcl::CreateDir("LEVELS\\SET");
    vcl::WriteDataFile("LEVELS\\SET\\1.LVL", data, size);
    LevelTitle = "BEFORE";
    const bool loaded = TMainGame::LoadLevel(1);
    if (loaded != ReadLevelFile(lines, TLevelReadContext{0, 1, RecordStones[6], RecordPoints[6]}, f, why))
        __builtin_trap();
    if (!loaded && LevelTitle != "BEFORE")
        __builtin_trap();
    for (int i = 1; i <= kMaxSequence; ++i)
        if (StoneKinds[static_cast<std::size_t>(i)] > KindCount)
            __builtin_trap();
    return 0;
}
