// The game's start-up defaults (loading step 40): the player, the first level set and level, the
// level values that hold until the first level is read, the scene light and the camera.
#include "u_MainGame.h"
#include "u_MainGame_records.h"

#include <cmath>

void TMainGame::InitGameDefaults() {
    TangramLimit = static_cast<float>(std::sin(D3DX_PI / 4.0));
    PlayerName = "JOHN DOE";
    SavedPlayerName = PlayerName;
    LevelMessages.Clear();
    TutorialScript.Clear();

    LevelGravity = 0.0f;
    ComicLook = true;
    CurrentLevelSet = 0;
    ReflectionEyeZ = -40.0f;
    SilhouetteLight = false;
    FirstStart = true;
    StartAfterManual = false;
    CurrentLevel = 1;
    ScanLevelRange();

    SceneLight.Direction = D3DVECTOR{2.3f, -14.9f, 6.0f};
    SceneLight.Diffuse = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 0.0f};
    SceneLight.Ambient = D3DCOLORVALUE{0.5f, 0.5f, 0.5f, 0.0f};
    MainGameServices.SetDirectionalLight(SceneLight.Diffuse, SceneLight.Ambient, D3DCOLORVALUE{0.0f, 0.0f, 0.0f, 0.0f},
                                         SceneLight.Direction, 0.0f, 0);

    // A little above pi/4: the sky box pass sets its own field of view and comes back to this.
    MainGameServices.SetCameraProjection(0.7854f, 5.0f, 400.0f);

    OnlyDefaultGraphics = false;
}
