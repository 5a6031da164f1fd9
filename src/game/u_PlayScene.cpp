// The passes of the play scene up to the stones: the turning shadow light, the reflection picture
// in its render target, the sky box, the background (sky picture, add-on objects, sockets,
// ground), and the texture stages the stones are drawn with (reflection, stone texture, shine).
#include "u_MainGame_records.h"
#include "u_MainGame_round.h"
#include "u_PlayScene.h"

#include "qd_engine.h"
#include "u_SkyBox.h"
#include "u_camera.h"
#include "u_helperfunctions.h"
#include "u_qdmodel.h"
#include "u_zrBody.h"

#include "vcl/Numbers.h"

#include <cmath>

// Draws the early passes of the play scene and leaves behind the device state that later passes
// build on. The passes are handed out as callbacks and share their state through globals and the
// device: light 0, texture stage 1, the material and the camera's projection are each set in
// several places. Order therefore matters. The reflection must be rendered into its target before
// ApplyReflection samples it, and each setup of stage 1 for reflection or shine has a counterpart
// that switches the stage off again.
float ShinePulse = 0.0f;

namespace playscene {

namespace {

// In radians, about 57 degrees against the scene's 45, so the sky box is seen at a wider angle
// than the stones.
constexpr float kSkyFov = 1.0f;
constexpr float kSceneFov = 0.7854f;  // a little above pi/4, as the level's projection has it
constexpr float kNearPlane = 5.0f;
constexpr float kFarPlane = 400.0f;
// Top of the pulse and also of the 8-bit alpha made from it: 256 would lose its top bit in the
// shift and come out as alpha 0.
constexpr float kPulseTop = 255.0f;
constexpr float kRoundLightRange = 100000.0f;
constexpr float kAddOnLastFrame = 100.0f;

} // namespace

IDirect3DDevice8* Device() { return Engine ? Engine->Device : nullptr; }

float FrameTime() { return AppServices.GetElapsedTime(); }

void SceneLightAlong(const D3DVECTOR& Direction) {
    if (Engine)
        Engine->SetDirectionalLight(SceneLight.Diffuse, SceneLight.Ambient, D3DCOLORVALUE{0, 0, 0, 0}, Direction, 0.0f,
                                    0);
}

void FlatTargetLight() {
    if (!Engine)
        return;
    // With black diffuse and no specular the direction has no effect on the shade; the white
    // ambient alone lights every side evenly.
    const D3DCOLORVALUE black{0.0f, 0.0f, 0.0f, SceneLight.Diffuse.a};
    const D3DCOLORVALUE white{1.0f, 1.0f, 1.0f, SceneLight.Ambient.a};
    Engine->SetDirectionalLight(black, white, D3DCOLORVALUE{0, 0, 0, 0}, D3DVECTOR{0.0f, 20.0f, 100.0f}, 0.0f, 0);
}

D3DXMATRIX Wobbled(bool Wobble, int Slot, const D3DMATRIX& M) {
    D3DXMATRIX m(M);
    // A slot outside 1..kMaxSequence has no wobble of its own, so the matrix comes back unchanged
    // instead of reading entry 0 or past the array.
    if (!Wobble || Slot < 1 || Slot > kMaxSequence)
        return m;
    D3DXMATRIX out;
    MultiplyMatrix(WobbleMatrices[static_cast<std::size_t>(Slot)], m, out);
    return out;
}

D3DXMATRIX SocketMatrix() {
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    if (SocketBody)
        SocketBody->GetMatrix(m);
    return m;
}

TQDModel* KindModel(const std::array<TQDModel*, kMaxKinds + 1>& Models, int Kind) {
    // KindCount is the level's limit and kMaxKinds the array's; both are tested so that the index
    // stays inside the array whatever the level says.
    if (Kind < 1 || Kind > KindCount || Kind > kMaxKinds)
        return nullptr;
    return Models[static_cast<std::size_t>(Kind)];
}

bool ShinePulseUsable() { return ShineStageOn && !ReflectionOn; }
bool StoneShineUsable() { return StoneShine && !ReflectionOn; }

void BeginStoneShine() {
    if (!StoneShineUsable() || !Engine)
        return;
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    Engine->SetTexture(1, ShineTexture);
    Engine->SetEnvironmentMap(1, identity, 1);
}

// Tests the same condition as BeginStoneShine, so a stone drawn with the reflection on does not
// switch off the stage that holds the reflection picture.
void EndStoneShine() {
    if (StoneShineUsable() && Engine)
        Engine->DisableStage(1);
}

// The matrix is stored in the model, and one model serves all stones of a kind, so it has to be
// set right before each Render and stays there afterwards.
void RenderPlain(TQDModel* Model, const D3DXMATRIX& M, bool Blend) {
    if (!Model)
        return;
    Model->SetMatrix(M);
    Model->Render(false, false, Blend);
}

void RenderOwn(TQDModel* Model, const D3DXMATRIX& M, bool Blend) {
    if (!Model)
        return;
    Model->SetMatrix(M);
    Model->Render(true, false, Blend);
}

D3DXMATRIX Identity() {
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    return m;
}

namespace {

void MaterialOf(const TRGBBytes& c, std::uint8_t alpha) { SetMaterialColor(c.R, c.G, c.B, alpha); }

// The sky box with its own wider field of view. A frame that shows the sky twice (in the
// reflection too) turns it only once.
void DrawSkyBoxPass(bool advanceSpin) {
    if (!Camera)
        return;
    Camera->Fov = kSkyFov;
    Camera->SetProjection(Camera->Fov, Camera->Aspect, kNearPlane, kFarPlane);
    MaterialOf(LevelColor, 255);
    if (SkyBox)
        SkyBox->Render(Camera->Eye, SkyBoxSpinSpeeds.x, SkyBoxSpinSpeeds.y, SkyBoxSpinSpeeds.z, SkyBoxAngles.x,
                       SkyBoxAngles.y, SkyBoxAngles.z, advanceSpin);
    // Back to the scene's projection at once, since the passes that follow draw with whatever the
    // camera holds. These values are constants, so a projection set through SetCameraProjection
    // lasts only until the next sky box pass.
    Camera->Fov = kSceneFov;
    Camera->SetProjection(Camera->Fov, Camera->Aspect, kNearPlane, kFarPlane);
}

// A position that left 0..100 brought back in steps of 100: above 100 into (0, 100], below 0
// into [0, 100). Level data may give a negative speed, which runs the animation backwards.
float WrapAddOnPosition(float p) {
    if (p > kAddOnLastFrame)
        return p - kAddOnLastFrame * std::ceil(p / kAddOnLastFrame - 1.0f);
    if (p < 0.0f)
        return p - kAddOnLastFrame * std::floor(p / kAddOnLastFrame);
    return p;
}

// Moves one add-on object on by the frame time once its start time has passed. Mode 1 plays a
// single run and then gets new timing. The other animated modes loop, and of these mode 0 gets new
// timing at a wrap if it has a speed range.
void AnimateAddOn(int index) {
    TAddOnObject& o = AddOnObjects[static_cast<std::size_t>(index)];
    const bool animated = o.Mode <= 127;  // the mode byte is read as signed: 255 is "not animated"
    if (!animated || !(o.NextStart < NowTicks))
        return;
    o.Position += FrameTime() * o.Speed;
    // Noted before the wrap, because afterwards the position lies within the frames again and the
    // end of the run could no longer be seen. Exactly 0 or 100 still counts as inside.
    const bool left = o.Position > kAddOnLastFrame || o.Position < 0.0f;
    if (o.Mode == 1) {
        // A run ends where it leaves the frames; a backward run starts again at the end.
        if (left) {
            o.Position = o.Speed < 0.0f ? kAddOnLastFrame : 0.0f;
            TMainGame::RandomizeAddOnTiming(static_cast<std::uint8_t>(index), false);
        }
    } else {
        o.Position = WrapAddOnPosition(o.Position);
        if (left && o.Mode == 0 && o.SpeedRange > 0)
            TMainGame::RandomizeAddOnTiming(static_cast<std::uint8_t>(index), false);
    }
    if (o.Model)
        o.Model->SetFrame(o.Position);
}

} // namespace

} // namespace playscene

using namespace playscene;

// Turns the point SecondLight about the vertical axis through the origin. With row vectors,
// translation times rotation leaves the rotated point in the fourth row; the height is not copied
// because a turn about Y keeps it. The angle is radians per second times the frame time, so the
// speed does not depend on the frame rate. SetRoundLight and the shadow volumes read the result,
// so they see this frame's position only if they run later.
void TMainGame::RotateLight() {
    D3DXMATRIX t, r, m;
    D3DXMatrixTranslation(&t, SecondLight.x, SecondLight.y, SecondLight.z);
    D3DXMatrixRotationY(&r, SecondLightSpeed * FrameTime());
    D3DXMatrixMultiply(&m, &t, &r);
    SecondLight.x = m._41;
    SecondLight.z = m._43;
}

void TMainGame::DrawSkyBox() { DrawSkyBoxPass(true); }

// Draws the chosen parts of the scene into the reflection surface, then restores target and
// camera. Add-ons appear at the position the last DrawBackground gave them, since only that pass
// animates them.
void TMainGame::RenderReflection() {
    IDirect3DDevice8* d = Device();
    if (!d || !ReflectionSurface || !ReflectionDepthSurface || !Camera)
        return;
    // The two Get calls below each add a reference to the surface they return. The pair from the
    // previous call is held until here and must be released before the pointers are overwritten,
    // or every call would leak two references.
    if (SavedRenderTarget) {
        SavedRenderTarget->Release();
        SavedRenderTarget = nullptr;
    }
    if (SavedDepthSurface) {
        SavedDepthSurface->Release();
        SavedDepthSurface = nullptr;
    }
    d->GetRenderTarget(&SavedRenderTarget);
    d->GetDepthStencilSurface(&SavedDepthSurface);

    // Setting a render target also resets the viewport to the whole of it, so neither this switch
    // nor the one back needs a viewport call.
    d->SetRenderTarget(ReflectionSurface, ReflectionDepthSurface);
    d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, Engine->ClearColor, 1.0f, 0);
    // The frame's own sky box turns the sky; without one the reflection's does.
    if (ReflectSkyBox)
        DrawSkyBoxPass(!SkyBoxOn);
    SetMaterialColor(255, 255, 255, 255);
    SceneLightAlong(SceneLight.Direction);

    // The reflection is seen from the far side of the tower. The play camera is put back as it
    // was afterwards, rather than updated a second time: its motions run once per frame.
    const bool ownEye = std::fabs(ReflectionEyeZ) > 0.1f;
    const D3DXVECTOR3 playEye = Camera->Eye, playLookAt = Camera->LookAt;
    if (ownEye) {
        // X and Y follow the last camera update; only Z is replaced.
        Camera->Eye = D3DXVECTOR3(CameraEyeMatrix._41, CameraEyeMatrix._42, ReflectionEyeZ);
        Camera->LookAt = LookAtPoint;
        Camera->ApplyView();
    }
    if (ReflectGround)
        RenderOwn(GroundModel, Identity(), GroundAlpha);
    if (ReflectAddOns)
        for (int i = 1; i <= AddOnCount && i <= 3; ++i)
            RenderOwn(AddOnObjects[static_cast<std::size_t>(i)].Model, Identity(), false);
    if (ReflectSocket)
        RenderOwn(SocketModel, SocketMatrix(), false);

    // The back buffer is not cleared a second time: this pass is the first of every frame that
    // draws the scene, so the buffer still holds the frame's own clear (colour, depth and
    // stencil). A second clear would cost a full-screen fill, four times that with 4x
    // anti-aliasing, for a picture that stays the same.
    d->SetRenderTarget(SavedRenderTarget, SavedDepthSurface);
    if (ownEye) {
        Camera->Eye = playEye;
        Camera->LookAt = playLookAt;
        Camera->ApplyView();
    }
}

void TMainGame::DrawBackground() {
    if (!Engine)
        return;
    // The picture is stretched over the whole window and drawn before the models, so that it lies
    // behind them.
    if (SkyPictureOn && Engine->Sprites && NextBackgroundTexture) {
        Engine->Sprites->BeginDraw();
        Engine->Sprites->DrawSpriteSized(0, 0, static_cast<float>(Engine->Width), static_cast<float>(Engine->Height),
                                         *NextBackgroundTexture, false, 0xFFFFFFFFu);
        Engine->Sprites->EndDraw();
    }
    Engine->SetLighting(true);
    MaterialOf(LevelColor, 255);
    SceneLightAlong(SceneLight.BaseDirection);

    // The objects count from 1, and the second bound stops a larger AddOnCount at the third.
    // Animating before drawing shows each object at this frame's time.
    for (int i = 1; i <= AddOnCount && i <= 3; ++i) {
        AnimateAddOn(i);
        const TAddOnObject& o = AddOnObjects[static_cast<std::size_t>(i)];
        RenderOwn(o.Model, Identity(), o.AlphaPicture);
    }
    // One SocketModel serves both towers. The played tower's socket is drawn last so that its
    // matrix stays in the model: DrawShadows casts the first socket shadow without setting a
    // matrix itself.
    if (RecordTowerShown)
        RenderOwn(SocketModel, D3DXMATRIX(StoneMatrices[0]), false);
    RenderOwn(SocketModel, SocketMatrix(), false);
    RenderOwn(GroundModel, Identity(), GroundAlpha);

    // The background was lit along BaseDirection; the passes that follow start with Direction.
    SceneLightAlong(SceneLight.Direction);
}

// Chains three texture stages for the stones: stage 0 reads the distortion texture as an offset,
// stage 1 looks up the reflection picture at the shifted place, and stage 2 multiplies in the
// stone texture. ResetTextureStages ends this setup and has to run before ordinary textured
// drawing.
void TMainGame::ApplyReflection() {
    IDirect3DDevice8* d = Device();
    if (!d || !Camera)
        return;
    const D3DXMATRIX& p = Camera->Projection;
    const float depth = static_cast<float>(ReflectionSize) * p._33 + p._34;
    D3DXMATRIX t;  // all zero
    if (depth != 0.0f) {
        // Maps a camera-space position to a place in the picture. At a view distance equal to
        // depth, the projection shows x from -depth / p._11 to depth / p._11, which becomes 0 to 1
        // after the shift by 0.5. With depth 100 and p._11 = 2, x = 50 gives 0.5 * 2 / 100 * 50 +
        // 0.5 = 1. The vertical scale is negative because texture rows run downwards.
        t._11 = 0.5f * p._11 / depth;
        t._22 = -0.5f * p._22 / depth;
    }
    t._41 = 0.5f;
    t._42 = 0.5f;
    t._33 = 1.0f;
    t._44 = 1.0f;

    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_BUMPENVMAP);
    // Stage states take a DWORD, so floats are passed as their bit pattern. Equal diagonal entries
    // with zeros beside them scale the offset alike in both directions: with a blend of 0.1, an
    // offset of 0.5 shifts the lookup by 0.05.
    d->SetTextureStageState(0, D3DTSS_BUMPENVMAT00, FloatBits(ReflectionBlend));
    d->SetTextureStageState(0, D3DTSS_BUMPENVMAT01, FloatBits(0.0f));
    d->SetTextureStageState(0, D3DTSS_BUMPENVMAT10, FloatBits(0.0f));
    d->SetTextureStageState(0, D3DTSS_BUMPENVMAT11, FloatBits(ReflectionBlend));
    d->SetTextureStageState(0, D3DTSS_BUMPENVLSCALE, FloatBits(1.0f));
    d->SetTextureStageState(0, D3DTSS_BUMPENVLOFFSET, FloatBits(0.0f));

    d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    // Alpha comes from the lit vertex and not from the reflection picture, so the picture's alpha
    // cannot change how opaque a stone is.
    d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);

    d->SetTextureStageState(2, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d->SetTextureStageState(2, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(2, D3DTSS_COLORARG2, D3DTA_CURRENT);
    // By default a stage takes the coordinate set of its own number; stage 2 is pointed at the
    // first set, the one the stone texture is laid out with.
    d->SetTextureStageState(2, D3DTSS_TEXCOORDINDEX, 0);

    Engine->SetTexture(0, DistortionTexture);
    d->SetTexture(1, ReflectionTexture);
    if (LargeOverlayTexture)
        Engine->SetTexture(2, *LargeOverlayTexture);
    else
        Engine->ClearTexture(2);

    d->SetTransform(D3DTS_TEXTURE1, &t);
    d->SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    // The coordinates are the vertex positions seen from the camera, not the model's own, so the
    // picture stays fixed to the view while stones move through it.
    d->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION);

    SceneLightAlong(SceneLight.Direction);
}

// Puts into stage 0 the texture that ApplyReflection multiplies in at stage 2. Without one the
// stage is cleared, or the stones would wear whatever the previous pass left there.
void TMainGame::UseStoneTexture() {
    if (!Engine)
        return;
    if (LargeOverlayTexture)
        Engine->SetTexture(0, *LargeOverlayTexture);
    else
        Engine->ClearTexture(0);
}

void TMainGame::ResetTextureStages() {
    IDirect3DDevice8* d = Device();
    if (!d)
        return;
    // Otherwise the matrix from ApplyReflection would go on changing the coordinates of whatever
    // uses stage 1 next.
    d->SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    // Direct3D stops at the first disabled stage, so this silences stage 2 as well, although its
    // states stay set.
    d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
}

// Prepares stage 1 once, so that UpdateShinePulse only has to change the operation and the blend
// factor. While the reflection is on, a request for the shine is treated as off.
void TMainGame::SetShineStage(bool On) {
    ShinePulse = 0.0f;
    IDirect3DDevice8* d = Device();
    if (!d)
        return;
    D3DXMATRIX shine;
    D3DXMatrixIdentity(&shine);
    shine._41 = 0.5f;
    shine._42 = 0.5f;
    d->SetTransform(D3DTS_TEXTURE1, &shine);
    if (On && !ReflectionOn) {
        Engine->SetTexture(1, ShineTexture);
        d->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        d->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
        d->SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
        d->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
        // Mixes the shine with the stone's colour by the alpha of the texture factor: 0 shows the
        // stone alone, 255 the shine alone. The factor starts at alpha 0 to match the pulse reset
        // above.
        d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_BLENDFACTORALPHA);
        d->SetRenderState(D3DRS_TEXTUREFACTOR, 0x00FFFFFFu);
    } else {
        d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    }
}

// Advances the pulse and switches the shine on for the stones drawn next; EndShinePulse switches
// it off after them.
void TMainGame::UpdateShinePulse() {
    if (!ShinePulseUsable())
        return;
    ShinePulse += static_cast<float>(ShinePulseSpeed) * FrameTime();
    // The jump does not show, because only the absolute value is used: 254 + 4 = 258 becomes -255,
    // so alpha goes from 254 to 255, then falls to 0 and climbs again. A full cycle covers 510
    // steps.
    if (ShinePulse > kPulseTop)
        ShinePulse = -kPulseTop;
    IDirect3DDevice8* d = Device();
    if (!d)
        return;
    const auto alpha = static_cast<DWORD>(vcl::Round(std::fabs(ShinePulse)));
    // Needed on each call, because EndShinePulse and ResetTextureStages leave the stage disabled.
    d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_BLENDFACTORALPHA);
    d->SetRenderState(D3DRS_TEXTUREFACTOR, (alpha << 24) | 0x00FFFFFFu);
}

void TMainGame::EndShinePulse() {
    if (!ShinePulseUsable())
        return;
    if (IDirect3DDevice8* d = Device())
        d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
}

// Turns light 0 into a point light at SecondLight in the scene's ambient colour. SceneLightAlong
// and FlatTargetLight write the same light, so whichever runs last before a draw decides how it is
// lit.
void TMainGame::SetRoundLight() {
    if (!Engine)
        return;
    D3DCOLORVALUE colour = SceneLight.Ambient;
    colour.a = 0.0f;
    Engine->SetPointLight(colour, colour, D3DCOLORVALUE{0, 0, 0, 0}, SecondLight, kRoundLightRange, 0);
    Engine->SetLighting(true);
}

void TMainGame::DrawStone(std::uint8_t Slot, std::uint8_t Kind, const D3DMATRIX& Matrix, std::uint8_t Alpha,
                          bool Blend) {
    TQDModel* model = KindModel(StoneModels, Kind);
    // This return also guards KindColors below: past it, Kind is known to be at least 1 and no
    // more than kMaxKinds.
    if (!model)
        return;
    BeginStoneShine();
    MaterialOf(KindColors[Kind], Alpha);
    RenderPlain(model, Wobbled(WobbleStones, Slot, Matrix), Blend);
    // Only a shined stone puts the level's material back; otherwise the stone's colour and alpha
    // stay set for the next draw.
    if (StoneShineUsable()) {
        EndStoneShine();
        MaterialOf(LevelColor, 255);
    }
}

void TMainGame::DrawScreenFade(std::uint8_t Alpha) {
    if (Alpha == 0 || !Engine || !Engine->Sprites || !BlackTexture.Texture)
        return;
    // The rectangle is the window's, larger than the picture: the black picture's edge is
    // stretched over the rest, which is black all the same.
    const RECT window{0, 0, static_cast<LONG>(Engine->Width), static_cast<LONG>(Engine->Height)};
    // The tint is black with Alpha in the top byte: 128 gives 0x80000000, which darkens the scene
    // by about half.
    Engine->Sprites->DrawSpriteRect(0, 0, window, BlackTexture, static_cast<D3DCOLOR>(Alpha) << 24);
}

// DrawScreenFade and DrawSlowFrameIcon open no batch themselves, unlike the sky picture in
// DrawBackground, which brings its own pair of calls.
void TMainGame::BeginSpriteBatch() {
    if (Engine && Engine->Sprites)
        Engine->Sprites->BeginDraw();
}

void TMainGame::EndSpriteBatch() {
    if (Engine && Engine->Sprites)
        Engine->Sprites->EndDraw();
}

void TMainGame::DrawSlowFrameIcon() {
    if (!Engine || !Engine->Sprites || !FontTexture)
        return;
    const RECT icon{0, 456, 55, 511};
    // Position and size scale with the window: at ScaleX 1.5 the icon starts at x = 558. The
    // colour's top byte 0x96 is 150 of 255, so it is drawn partly transparent.
    Engine->Sprites->DrawSpriteRotated(static_cast<std::int32_t>(vcl::Round(372.0f * ScaleX)),
                                       static_cast<std::int32_t>(vcl::Round(10.0f * ScaleY)), ScaleX, ScaleY, icon,
                                       *FontTexture, 0.0f, 0, 0, true, 0x96FFFFFFu);
}

// Fills the table through which the passes are called, so it has to run before the first scene is
// drawn. A new pass needs its line here as well.
void playscene::BindServices() {
    PlaySceneServices.UpdateCameraShake = TMainGame::UpdateCameraShake;
    PlaySceneServices.UpdateCamera = TMainGame::UpdateCamera;
    PlaySceneServices.UpdateWobbleMatrices = TMainGame::UpdateWobbleMatrices;
    PlaySceneServices.RotateLight = TMainGame::RotateLight;
    PlaySceneServices.RenderReflection = TMainGame::RenderReflection;
    PlaySceneServices.DrawSkyBox = TMainGame::DrawSkyBox;
    PlaySceneServices.DrawBackground = TMainGame::DrawBackground;
    PlaySceneServices.DrawSilhouette = TMainGame::DrawSilhouette;
    PlaySceneServices.ApplyReflection = TMainGame::ApplyReflection;
    PlaySceneServices.UseStoneTexture = TMainGame::UseStoneTexture;
    PlaySceneServices.UpdateShinePulse = TMainGame::UpdateShinePulse;
    PlaySceneServices.EndShinePulse = TMainGame::EndShinePulse;
    PlaySceneServices.DrawUpcomingStones = TMainGame::DrawUpcomingStones;
    PlaySceneServices.DrawTargetTower = TMainGame::DrawTargetTower;
    PlaySceneServices.ResetTextureStages = TMainGame::ResetTextureStages;
    PlaySceneServices.DrawOutlines = TMainGame::DrawOutlines;
    PlaySceneServices.DrawShadows = TMainGame::DrawShadows;
    PlaySceneServices.DrawStone = TMainGame::DrawStone;
    PlaySceneServices.DrawGoalMarkers = TMainGame::DrawGoalMarkers;
    PlaySceneServices.DrawRecordRing = TMainGame::DrawRecordRing;
    PlaySceneServices.DrawSlowFrameIcon = TMainGame::DrawSlowFrameIcon;
    PlaySceneServices.DrawScreenFade = TMainGame::DrawScreenFade;
    PlaySceneServices.BeginSprites = TMainGame::BeginSpriteBatch;
    PlaySceneServices.EndSprites = TMainGame::EndSpriteBatch;
    PlaySceneServices.SetShineStage = TMainGame::SetShineStage;
    PlaySceneServices.SetRoundLight = TMainGame::SetRoundLight;
}

// The callbacks look up SkyBox, Camera and Engine when they are called, not when they are bound,
// so binding may come before those objects exist. Calls for the sky box or camera do nothing
// without their object; the clear colour, fog and light calls require the engine.
void playscene::BindLevelLookServices() {
    MainGameServices.ResetSkyBoxRotation = [] {
        if (SkyBox)
            SkyBox->ResetRotation();
    };
    MainGameServices.LoadSkyBox = [](const std::string& base, const std::string& extension, float size,
                                     std::int32_t key, bool oneForAll) {
        if (SkyBox)
            SkyBox->Load(base, extension, size, key, oneForAll);
    };
    MainGameServices.SetClearColor = [](D3DCOLOR color) { Engine->ClearColor = color; };
    MainGameServices.SetFog = [](D3DCOLOR color, float start, float end) { Engine->SetFog(color, start, end); };
    MainGameServices.EnableFog = [] { Engine->EnableFog(); };
    MainGameServices.DisableFog = [] { Engine->DisableFog(); };
    MainGameServices.SetDirectionalLight = [](const D3DCOLORVALUE& diffuse, const D3DCOLORVALUE& ambient,
                                              const D3DCOLORVALUE& specular, const D3DVECTOR& direction,
                                              float range, DWORD index) {
        Engine->SetDirectionalLight(diffuse, ambient, specular, direction, range, index);
    };
    MainGameServices.SetCameraUp = [](const D3DXVECTOR3& up) {
        if (Camera)
            Camera->Up = up;
    };
    MainGameServices.SetCameraProjection = [](float fov, float nearPlane, float farPlane) {
        if (Camera) {
            // Fov is stored as well as applied, so that the camera's field agrees with its
            // projection.
            Camera->Fov = fov;
            Camera->SetProjection(fov, Camera->Aspect, nearPlane, farPlane);
        }
    };
}
