// The displays around the tower being built: the wobble of the stones, the column of stones to
// come at the screen's left side, the record tower or tangram target beside the socket, the
// uncovered cells of a tangram silhouette, the ring of sparks after a new record; and the start
// of the menu's background picture.
#include "u_MainGame_records.h"
#include "u_MainGame_round.h"
#include "u_PlayScene.h"

#include "qd_engine.h"
#include "u_Effects.h"
#include "u_camera.h"
#include "u_helperfunctions.h"
#include "u_qdmodel.h"

#include "vcl/Numbers.h"

#include <algorithm>
#include <cmath>

std::array<D3DXMATRIX, kMaxSequence + 1> WobbleMatrices{};

using namespace playscene;

namespace {

constexpr double kSlotPhaseMs = 50.0;
constexpr double kTinyDivisor = 1e-6;

constexpr float kPreviewX = -20.0f, kPreviewTop = 23.0f, kPreviewStep = 4.3f, kPreviewZ = 45.0f;
constexpr float kPreviewRoll = 1.5707f;

constexpr float kRingGrowth = 190.0f;  // design units per second
constexpr float kRingStart = 10.0f;
constexpr float kRingEnd = 280.0f;
constexpr int kSparks = 30;
constexpr float kCentreX = 400.0f, kCentreY = 300.0f;

// Sine or cosine of t / divisor, over scale; 0 when a divisor is zero or nearly so. Level data
// may hold such values, and one of them must not make a stone vanish in a NaN.
double Term(double (*wave)(double), double t, double divisor, double scale) {
    if (std::fabs(divisor) < kTinyDivisor || std::fabs(scale) < kTinyDivisor)
        return 0.0;
    const double v = wave(t / divisor) / scale;
    return std::isfinite(v) ? v : 0.0;
}

double Sine(double x) { return std::sin(x); }
double Cosine(double x) { return std::cos(x); }

void MaterialOf(const TRGBBytes& c, std::uint8_t alpha) { SetMaterialColor(c.R, c.G, c.B, alpha); }

int RecordSlotOfLevel() { return RecordSlot(CurrentLevel); }

bool TangramUnsolved() {
    const int slot = RecordSlotOfLevel();
    return TangramLevel && (slot < 0 || RecordPoints[static_cast<std::size_t>(slot)] == 0);
}

} // namespace

void TMainGame::UpdateWobbleMatrices() {
    const auto w = [](int k) { return static_cast<double>(WobbleValues[static_cast<std::size_t>(k)]); };  // W1..W8
    int n = TargetStoneCount > PlacedCount ? TargetStoneCount : PlacedCount + 1;
    n = std::min(n, kMaxSequence);
    for (int i = 1; i <= n; ++i) {
        const double t = static_cast<double>(NowTicks) + kSlotPhaseMs * i;
        const double sx = Term(Sine, t, w(3), w(2)) + w(1);
        const double sy = Term(Cosine, t, w(4), w(2)) + w(1);
        const double rz = Term(Sine, t, w(5) - 2.0 * std::sin(static_cast<double>(i)), w(6));
        const double ry = Term(Cosine, t, w(7) - 3.0 * std::cos(static_cast<double>(i)), w(8));
        D3DXMATRIX s, z, y, sz;
        D3DXMatrixScaling(&s, static_cast<float>(sx), static_cast<float>(sy), 1.0f);
        D3DXMatrixRotationZ(&z, static_cast<float>(rz));
        D3DXMatrixRotationY(&y, static_cast<float>(ry));
        // Row vectors: the scaling acts first, then the turn about z, then the one about y.
        D3DXMatrixMultiply(&sz, &s, &z);
        D3DXMatrixMultiply(&WobbleMatrices[static_cast<std::size_t>(i)], &sz, &y);
    }
}

void TMainGame::DrawUpcomingStones() {
    if (!Camera)
        return;
    D3DXMATRIX viewInverse;
    if (!D3DXMatrixInverse(&viewInverse, nullptr, &Camera->View))
        return;
    BeginStoneShine();
    if (FogOn && Engine)
        Engine->DisableFog();
    const double sway = std::sin(Engine ? static_cast<double>(Engine->AppTime) : 0.0);
    for (int j = 2; j <= PreviewCount + 1; ++j) {
        const int slot = PlacedCount + j;
        if (slot > kMaxSequence)
            break;
        const int k = StoneKinds[static_cast<std::size_t>(slot)];
        TQDModel* stone = KindModel(StoneModels, k);
        if (!stone)
            continue;
        D3DXMATRIX placed, m;
        BuildWorldMatrix(placed, kPreviewX, kPreviewTop - kPreviewStep * static_cast<float>(j), kPreviewZ,
                         static_cast<float>(PreviewAngles[static_cast<std::size_t>(k)] * kRadiansPerDegree),
                         static_cast<float>(sway), kPreviewRoll);
        MultiplyMatrix(placed, viewInverse, m);
        if (ComicLook) {
            MaterialOf(OutlineColor, 255);
            RenderPlain(KindModel(StoneOutlineModels, k), m, false);
        }
        MaterialOf(KindColors[static_cast<std::size_t>(k)], 255);
        RenderPlain(stone, m, false);
    }
    EndStoneShine();
    if (FogOn && Engine)
        Engine->EnableFog();
}

void TMainGame::DrawTargetTower() {
    if (!RecordTowerShown)
        return;
    MaterialOf(LevelColor, 255);
    BeginStoneShine();
    const int count = std::min<int>(TargetStoneCount, kMaxSequence);
    if (TangramUnsolved()) {
        if (TargetTextured && Engine) {
            Engine->SetTexture(0, TargetTexture);
            EndStoneShine();
        }
        if (TargetTinted) {
            MaterialOf(GridCellColor, 255);
            EndStoneShine();
        }
        if (TargetLight)
            FlatTargetLight();
        for (int i = 1; i <= count; ++i) {
            const int k = TargetKinds[static_cast<std::size_t>(i)];
            TQDModel* model = KindModel(TargetStonesShown ? StoneHullModels : StoneModels, k);
            if (!model)
                continue;
            if (!TargetTinted)
                MaterialOf(KindColors[static_cast<std::size_t>(k)], 255);
            RenderPlain(model, TargetMatrices[static_cast<std::size_t>(i)], false);
        }
        // With per-kind colours the flat light stays for the rest of the frame, as the level
        // look has always had it; the next background pass sets the scene light again.
        if (TargetLight && TargetTinted)
            SceneLightAlong(SceneLight.Direction);
    } else {
        for (int i = 1; i <= count; ++i) {
            const int k = TargetKinds[static_cast<std::size_t>(i)];
            TQDModel* model = KindModel(StoneModels, k);
            if (!model)
                continue;
            MaterialOf(KindColors[static_cast<std::size_t>(k)], 255);
            RenderPlain(model, Wobbled(WobbleTargets, i, TargetMatrices[static_cast<std::size_t>(i)]), false);
        }
    }
    EndStoneShine();
}

void TMainGame::DrawSilhouette() {
    if (Engine)
        Engine->SetTexture(0, TargetTexture);
    MaterialOf(GridCellColor, GridCellAlpha);
    if (SilhouetteLight)
        FlatTargetLight();
    const int minX = std::max<int>(TargetBox.MinX, kGridMinX), maxX = std::min<int>(TargetBox.MaxX, kGridMaxX);
    const int minY = std::max<int>(TargetBox.MinY, kGridMinY), maxY = std::min<int>(TargetBox.MaxY, kGridMaxY);
    for (int x = minX; x <= maxX; ++x)
        for (int y = minY; y <= maxY; ++y) {
            const auto cell = static_cast<std::size_t>(GridIndex(x, y));
            if (TargetCells[cell] == 0 || CoverageGrid[cell] != 0)
                continue;
            D3DXMATRIX at;
            BuildWorldMatrix(at, static_cast<float>(x), static_cast<float>(y), GridZ, 0.0f, 0.0f, 0.0f);
            RenderPlain(GridCellModel, at, true);
        }
    SceneLightAlong(SceneLight.Direction);
    MaterialOf(LevelColor, 255);
}

void TMainGame::DrawRecordRing() {
    const float r = RecordRingRadius + kRingGrowth * FrameTime();
    RecordRingRadius = r;
    if (r < kRingStart)
        return;
    if (r >= kRingEnd) {
        RecordRingShown = false;
        RecordRingRadius = 0.0f;
        return;
    }
    IDirect3DDevice8* d = Device();
    if (!d || !Engine->Sprites || !ParticleTexture)
        return;
    const int alpha = 255 - static_cast<int>(vcl::Round(0.91f * r));
    const int size = static_cast<int>(vcl::Round(static_cast<float>(128 - std::abs(128 - alpha)) * ScaleX));
    // The spark's half size is taken back into design units, so that the ring stays centred on
    // the screen at every resolution.
    const float half = ScaleX > 0.0f ? static_cast<float>(size / 2) / ScaleX : 0.0f;
    const float cx = kCentreX - half, cy = kCentreY - half;

    // The sparks are added to the picture. The frame's sprite batch keeps this state for them
    // and takes the usual blend back afterwards.
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    const D3DCOLOR colours[3] = {0x00FF0000u, 0x0000FF00u, 0x003232FFu};
    for (int i = 0; i < kSparks; ++i) {
        const double theta = 2.0 * D3DX_PI * i / kSparks + r / 100.0;
        const float x = std::max(0.0f, static_cast<float>(std::sin(theta) * r + cx));
        const float y = std::max(0.0f, static_cast<float>(std::cos(theta) * r + cy));
        const D3DCOLOR colour = (static_cast<D3DCOLOR>(alpha) << 24) | colours[i % 3];
        Engine->Sprites->DrawSpriteSized(static_cast<std::int32_t>(vcl::Round(x * ScaleX)),
                                         static_cast<std::int32_t>(vcl::Round(y * ScaleY)), static_cast<float>(size),
                                         static_cast<float>(size), *ParticleTexture, false, colour);
    }
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
}

void TMainGame::ShowBackgroundPicture() {
    if (Effects)
        Effects->StartTransition("BACKPIC.K7G", PageTransition.BackgroundEffect, PageTransition.BackgroundDuration, 0,
                                 false);
}
