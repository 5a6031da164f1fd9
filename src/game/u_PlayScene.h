// The play scene's own state: the eye of the in-game camera, the per-slot wobble of the stones
// and the shine pulse; and the small drawing helpers the camera, scene and tower-display units
// share. Everything here draws on the engine's device (nothing happens without one).
#pragma once

#include "u_MainGame.h"

#include "d3d8/d3d8.h"
#include "d3dx/d3dx8math.h"

#include <array>
#include <cstdint>

class TQDModel;

// The eye point of the last camera update in its translation row (the reflection's eye).
extern D3DXMATRIX CameraEyeMatrix;
// One matrix per stone slot 1..255 (placed stones, the next stone and the target stones share
// the numbers); entry 0 is unused.
extern std::array<D3DXMATRIX, kMaxSequence + 1> WobbleMatrices;
// The shine stage's running pulse, -255..255; its absolute value is the shine alpha.
extern float ShinePulse;

namespace playscene {

// The degrees-to-radians factor of the game's angle conversions.
constexpr double kRadiansPerDegree = 0.017453292519943295;

// The engine's device, or nullptr while there is none.
IDirect3DDevice8* Device();
// The frame time the play states run on, in seconds.
float FrameTime();

// Light 0 as a directional light along Direction with the scene light's colours.
void SceneLightAlong(const D3DVECTOR& Direction);
// Light 0 as the flat light the target tower and the silhouette may use: from (0, 20, 100),
// no diffuse, white ambient (the alphas stay the scene light's).
void FlatTargetLight();

// The matrix of slot Slot with its wobble when Wobble is set: WobbleMatrices[Slot] * M.
D3DXMATRIX Wobbled(bool Wobble, int Slot, const D3DMATRIX& M);
// The socket body's matrix, or the identity without a body.
D3DXMATRIX SocketMatrix();

// A level model of kind Kind from one of the per-kind arrays, or nullptr for a kind the level
// does not have (0, negative or above KindCount) and for a kind without a model.
TQDModel* KindModel(const std::array<TQDModel*, kMaxKinds + 1>& Models, int Kind);

// The shine stages of the stones: the shine pulse and the sphere-mapped stone shine both use
// texture stage 1, which the reflection needs for itself; with the reflection on they stay off.
bool ShinePulseUsable();
bool StoneShineUsable();
// Stage 1 := the shine texture, sphere-mapped, when the stone shine is in use.
void BeginStoneShine();
// Stage 1 off again after a shined stone.
void EndStoneShine();

// Model at M, without its own textures or material, opaque unless Blend.
void RenderPlain(TQDModel* Model, const D3DXMATRIX& M, bool Blend);
// Model at M with its own textures and material, opaque unless Blend.
void RenderOwn(TQDModel* Model, const D3DXMATRIX& M, bool Blend);
D3DXMATRIX Identity();

// Binds the entries of PlaySceneServices that the camera, the scene passes and the tower
// displays answer (the program's wiring and the tests' scene rig both call it).
void BindServices();
// Binds the entries of MainGameServices that set up a level's look on the engine: the sky box,
// clear colour, fog, light 0 and the camera's up vector and projection.
void BindLevelLookServices();

} // namespace playscene
