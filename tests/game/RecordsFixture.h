// Common set-up of the records, tangram and progress tests: a data folder of its own with two
// level sets, the cipher with a known base key, every global these units read at a known value,
// and small physics bodies to stand for the socket and the placed stones.
#pragma once

#include "u_Encrypt.h"
#include "u_MainGame.h"
#include "u_MainGame_records.h"
#include "u_MainGame_round.h"
#include "u_RecordFile.h"
#include "u_TargetFile.h"

#include "u_Encrypt.h"

#include "u_zrBody.h"
#include "u_zrWorld.h"

#include "support/TempDir.h"

#include "vcl/Paths.h"
#include "vcl/Streams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

inline D3DMATRIX Translation(float x, float y, float z) {
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    m._41 = x;
    m._42 = y;
    m._43 = z;
    return m;
}

// Turned by angle degrees about z and moved to (x, y, z).
inline D3DMATRIX TurnZ(double degrees, float x, float y, float z) {
    const double a = degrees * 3.14159265358979323846 / 180.0;
    D3DMATRIX m = Translation(x, y, z);
    m._11 = static_cast<float>(std::cos(a));
    m._12 = static_cast<float>(std::sin(a));
    m._21 = -m._12;
    m._22 = m._11;
    return m;
}

class RecordsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetVariables();
        MainGameServices = TMainGameServices{};
        Cipher = &cipher_;
        FileCipherKey = 4711;
        SettingsCipherKey = 4711;
        LevelSetList = vcl::TStringList{"ALPHA", "BETA"};
        CurrentLevelSet = 0;
        CurrentLevel = 1;
        dir.MakeDir("LEVELS/ALPHA");
        dir.MakeDir("LEVELS/BETA");
        ProductName = "CAIRNFALL";

        KindCount = 0;
        KindShapes.fill(0);
        StoneKinds.fill(0);
        RecordOffset = TSignedTriple{};
        UpsideDown = RecordBaseAlways = CoverMarkInverted = TangramLevel = false;
        StonesToUse = 0;
        StoneCount = 0;
        HeightGoal = LeftGoal = RightGoal = HeightLimit = LeftLimit = RightLimit = 0.0f;
        SocketBody = nullptr;
        StoneBodies.fill(nullptr);
        TileFootprints.fill(TTileFootprint{});

        TargetStoneCount = 0;
        TargetKinds.fill(0);
        TargetMatrices.fill(D3DMATRIX{});
        RecordTowerShown = false;
        TargetCells.fill(0);
        TargetBox = TTargetBox{};
        TargetCellCount = 0;
        TileShapes.fill(0);
        RecordSetName.clear();
        CoverageGrid.fill(0);
        StoneOutside = false;
        TangramLimit = 0.70710677f;

        StoneMatrices.fill(D3DMATRIX{});
        PlacedCount = 0;
        TowerHeight = 0.0f;
        NewRecordPending = false;
    }
    void TearDown() override {
        vcl::SetWriteFaultHook(nullptr);
        SocketBody = nullptr;
        StoneBodies.fill(nullptr);
        bodies.clear();
        MainGameServices = TMainGameServices{};
        ResetVariables();
        Cipher = nullptr;
    }

    // A static box standing at the matrix.
    TZRBody* Body(const D3DMATRIX& m) {
        NewtonCollision* box = NewtonCreateBox(world.GetHandle(), 1.0f, 0.5f, 1.0f, nullptr);
        bodies.push_back(std::make_unique<TZRBody>(world.GetHandle(), box));
        NewtonReleaseCollision(world.GetHandle(), box);
        bodies.back()->SetMatrix(m);
        return bodies.back().get();
    }

    // Writes a file of the current cipher under its spelled path, as the game would.
    void WriteLines(const std::string& spelled, const vcl::TStringList& lines) {
        const std::size_t slash = spelled.find_last_of('\\');
        if (slash != std::string::npos)
            dir.MakeDir(ToHost(spelled.substr(0, slash)));
        Cipher->SaveList(spelled, TEncrypt::kEncipher, lines, SettingsCipherKey, false, true);
    }
    vcl::TStringList ReadLines(const std::string& spelled) {
        vcl::TStringList lines;
        Cipher->LoadList(spelled, TEncrypt::kDecipher, lines, SettingsCipherKey, false, true);
        return lines;
    }
    static std::string ToHost(std::string spelled) {
        for (char& c : spelled)
            if (c == '\\')
                c = '/';
        return spelled;
    }
    void TouchLevel(const std::string& set, int level) { dir.Write("LEVELS/" + set + "/" + std::to_string(level) + ".LVL", "x"); }

    testing_support::TempDir dir;
    TZRWorld world;
    std::vector<std::unique_ptr<TZRBody>> bodies;

private:
    TEncrypt cipher_;
};
