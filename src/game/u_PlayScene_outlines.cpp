// The passes of the play scene after the stones: the outlines of the comic look, the stencil
// shadows of the socket, the add-ons and the stones, and the goal and limit markers.
#include "u_MainGame_records.h"
#include "u_MainGame_round.h"
#include "u_PlayScene.h"

#include "qd_engine.h"
#include "u_helperfunctions.h"
#include "u_qdmodel.h"
#include "u_shadowvolumes.h"

#include "vcl/Numbers.h"

#include <vector>

using namespace playscene;

namespace {

constexpr float kAppearOpaque = 254.5f;
constexpr std::uint8_t kMarkerAlpha = 180;

// The kind of the stone fading in at the spawn point while it is to be outlined and cast its
// shadow, or 0: it has started to show, it is the next stone of a settled tower, no countdown
// runs, and no stone has failed (unless the round fades in again).
int AppearingKind() {
    if (!(AppearValue > 0.0f) || !LastStoneSettled || CountdownRunning)
        return 0;
    if (FailedStone != 0 && GameState != gsRoundFadeIn)
        return 0;
    if (PlacedCount + 1 > kMaxSequence)
        return 0;
    const int kind = StoneKinds[static_cast<std::size_t>(PlacedCount + 1)];
    return KindModel(StoneOutlineModels, kind) ? kind : 0;
}

D3DXMATRIX AppearingMatrix() { return Wobbled(WobbleStones, PlacedCount + 1, SpawnMatrix); }

// The shadow pass gathers the triangles of every volume and counts them into the stencil in one
// go: the same stencil as volume by volume, for two draws instead of two per volume.
std::vector<D3DXVECTOR3>& ShadowBatch() {
    static std::vector<D3DXVECTOR3> batch;
    return batch;
}

void CastShadow(TShadowVolume* volume) {
    if (!volume)
        return;
    volume->Build(SecondLight);
    ShadowBatch().insert(ShadowBatch().end(), volume->Vertices.begin(), volume->Vertices.begin() + volume->VertexCount);
}

// The volume of kind Kind for its outline model at M.
void StoneShadow(int kind, const D3DXMATRIX& m) {
    TQDModel* model = KindModel(StoneOutlineModels, kind);
    if (!model)
        return;
    model->SetMatrix(m);
    CastShadow(ShadowVolumes[static_cast<std::size_t>(kind)]);
}

void CountShadows() {
    std::vector<D3DXVECTOR3>& batch = ShadowBatch();
    RenderShadowTriangles(batch.data(), static_cast<std::uint32_t>(batch.size()));
    batch.clear();
}

TQDModel* MarkerModel(int index) {
    switch (index % 3) {
    case 0: return GoalHeightModel;
    case 1: return GoalLeftModel;
    default: return GoalRightModel;
    }
}

} // namespace

void TMainGame::DrawOutlines() {
    SetMaterialColor(OutlineColor.R, OutlineColor.G, OutlineColor.B, 255);
    RenderOwn(GroundOutlineModel, Identity(), GroundAlpha);
    for (int i = 1; i <= AddOnCount && i <= 3; ++i)
        RenderOwn(AddOnObjects[static_cast<std::size_t>(i)].Model, Identity(), false);
    RenderOwn(SocketOutlineModel, SocketMatrix(), false);
    if (RecordTowerShown) {
        RenderOwn(SocketOutlineModel, D3DXMATRIX(StoneMatrices[0]), false);
        for (int i = 1; i <= TargetStoneCount; ++i)
            RenderOwn(KindModel(StoneOutlineModels, TargetKinds[static_cast<std::size_t>(i)]),
                      Wobbled(WobbleTargets, i, TargetMatrices[static_cast<std::size_t>(i)]), false);
    }
    for (int i = 1; i <= PlacedCount && i <= kMaxSequence; ++i)
        RenderOwn(KindModel(StoneOutlineModels, StoneKinds[static_cast<std::size_t>(i)]),
                  Wobbled(WobbleStones, i, StoneMatrices[static_cast<std::size_t>(i)]), false);

    const int kind = AppearingKind();
    if (kind == 0)
        return;
    TQDModel* outline = KindModel(StoneOutlineModels, kind);
    if (AppearValue > kAppearOpaque) {
        RenderOwn(outline, AppearingMatrix(), false);
    } else {
        SetMaterialColor(0, 0, 0, static_cast<BYTE>(vcl::Round(AppearValue)));
        RenderOwn(outline, AppearingMatrix(), true);
    }
}

void TMainGame::DrawShadows() {
    ShadowBatch().clear();
    CastShadow(ShadowVolumes[0]);
    for (int i = 1; i <= AddOnCount && i <= 3; ++i) {
        const TAddOnObject& o = AddOnObjects[static_cast<std::size_t>(i)];
        if (o.CastsShadow)
            CastShadow(o.ShadowVolume);
    }
    for (int i = 1; i <= PlacedCount && i <= kMaxSequence; ++i)
        StoneShadow(StoneKinds[static_cast<std::size_t>(i)],
                    Wobbled(WobbleStones, i, StoneMatrices[static_cast<std::size_t>(i)]));
    if (RecordTowerShown && SocketModel) {
        SocketModel->SetMatrix(StoneMatrices[0]);
        CastShadow(ShadowVolumes[0]);
    }

    const int kind = AppearingKind();
    if (kind != 0 && AppearValue <= kAppearOpaque) {
        // The stone that fades in darkens its own shadow as far as it has appeared.
        CountShadows();
        DarkenShadowedArea(ShadowAlpha);
        if (IDirect3DDevice8* d = Device())
            d->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0);
        StoneShadow(kind, AppearingMatrix());
        CountShadows();
        DarkenShadowedArea(static_cast<std::uint8_t>(vcl::Round(AppearValue * ShadowAlphaFactor)));
        return;
    }
    if (kind != 0)
        StoneShadow(kind, AppearingMatrix());
    CountShadows();
    DarkenShadowedArea(ShadowAlpha);
}

void TMainGame::DrawGoalMarkers() {
    IDirect3DDevice8* d = Device();
    if (!d || !Engine)
        return;
    d->SetRenderState(D3DRS_AMBIENT, 0x00FFFFFFu);
    d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    const D3DCOLORVALUE black{0, 0, 0, 0};
    Engine->SetDirectionalLight(black, black, black, SceneLight.BaseDirection, 0.0f, 0);
    for (int i = 0; i < gmCount; ++i) {
        const TGoalMarker& m = GoalMarkers[static_cast<std::size_t>(i)];
        TQDModel* model = MarkerModel(i);
        if (!m.Active || !model)
            continue;
        const bool goal = i < gmHeightLimit;
        Engine->SetTexture(0, goal ? LowMarkerTexture : HighMarkerTexture);
        const BYTE level = m.Bright ? 255 : 150;
        if (goal)
            SetMaterialColor(0, level, 0, kMarkerAlpha);
        else
            SetMaterialColor(level, 0, 0, kMarkerAlpha);
        D3DXMATRIX at;
        BuildWorldMatrix(at, m.Position.x, m.Position.y, m.Position.z, 0.0f, 0.0f, 0.0f);
        RenderPlain(model, at, true);
    }
    d->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    d->SetRenderState(D3DRS_AMBIENT, 0);
}
