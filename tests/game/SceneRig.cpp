// The play screens on a real window: see SceneRig.h.
#include "SceneRig.h"

#include "u_MainGame.h"
#include "u_MainGame_hull.h"
#include "u_MainGame_records.h"
#include "u_MainGame_round.h"
#include "u_PlayScene.h"

#include "qd_engine.h"
#include "u_Effects.h"
#include "u_Encrypt.h"
#include "u_SkyBox.h"
#include "u_camera.h"
#include "u_hvxEvents.h"
#include "u_smEvent.h"
#include "u_surface.h"
#include "u_texture.h"
#include "u_zrBody.h"
#include "u_zrMaterial.h"
#include "u_zrWorld.h"

#include "Pictures.h"
#include "cairnfall_config.h"
#include "d3d8/d3d8test.h"
#include "vcl/Paths.h"
#include "vcl/Random.h"
#include "vcl/Streams.h"
#include "win32/sdl_window.h"

#include <SDL.h>

#include <cmath>

namespace scenerig {

// Owns the objects that Engine, SkyBox, Cipher and the five picture globals point at while the rig
// is open. The destructor therefore clears those globals before this struct goes.
struct TSceneRig::Impl {
    TWin32Window window;
    IDirect3D8* d3d = nullptr;
    TQDEngine engine;
    TEncrypt cipher;
    TSkyBox skyBox;
    TQDTexture preview, small, large, sky, particle;
    float frameTime = 0.016f;
    bool sdlStarted = false;
};

namespace {

// Free height left under each stone of a built tower, in world units.
constexpr float kTowerGap = 0.02f;

// The tests short-circuit, so the surface is only asked of a texture that was created. Pieces made
// before a failure stay in their globals, where the rig's destructor releases them;
// ReflectionTargetReady is set only once all three exist.
bool MakeReflectionTarget(IDirect3DDevice8* d) {
    if (FAILED(d->CreateTexture(512, 512, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT,
                                &ReflectionTexture)) ||
        FAILED(ReflectionTexture->GetSurfaceLevel(0, &ReflectionSurface)) ||
        FAILED(d->CreateDepthStencilSurface(512, 512, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, &ReflectionDepthSurface)))
        return false;
    ReflectionTargetReady = true;
    return true;
}

// Takes the pointer by reference to null it, so a second call on the same pointer does nothing.
template <typename T>
void Release(T*& p) {
    if (p)
        p->Release();
    p = nullptr;
}

} // namespace

TSceneRig::TSceneRig() : impl_(std::make_unique<Impl>()) {}

// Tears down in reverse of Open: the held stone and placed bodies, then the game objects, textures
// and surfaces, and last the device, Direct3D and the window. It also runs after an Open that
// stopped half way, so pointers that may still be null are tested first.
TSceneRig::~TSceneRig() {
    TMainGame::FreeHeldStone();
    for (TZRBody*& b : StoneBodies) {
        delete b;
        b = nullptr;
    }
    TMainGame::FreeGameObjects();
    for (TQDTexture* t : {&BlackTexture, &AddOnTextures[1], &AddOnTextures[2], &AddOnTextures[3], &TargetTexture,
                          &LowMarkerTexture, &HighMarkerTexture, &ShineTexture, &DistortionTexture, &PanelTexture})
        t->ReleaseTexture();
    // GetSurfaceLevel gave this surface a reference of its own, so it is released apart from its
    // texture.
    Release(ReflectionSurface);
    Release(ReflectionDepthSurface);
    Release(SavedRenderTarget);
    Release(SavedDepthSurface);
    Release(ReflectionTexture);
    impl_->skyBox.Destroy();
    for (TQDTexture& f : SkyBoxFaces)
        f.ReleaseTexture();
    // The services bound in Open hold lambdas that capture this rig; fresh empty tables keep later
    // code from calling into a destroyed object.
    PlaySceneServices = TPlaySceneServices{};
    PlayServices = TPlayServices{};
    MainGameServices = TMainGameServices{};
    AppServices = TAppServices{};
    PreviewTexture = SmallOverlayTexture = LargeOverlayTexture = NextBackgroundTexture = ParticleTexture = nullptr;
    for (TQDTexture* t : {&impl_->preview, &impl_->small, &impl_->large, &impl_->sky, &impl_->particle})
        t->ReleaseTexture();
    SkyBox = nullptr;
    delete Camera;
    Camera = nullptr;
    Cipher = nullptr;
    // Engine points here only if Open got as far as the device. Otherwise the sprites, font and
    // buffer were not created for this rig and are left alone.
    if (Engine == &impl_->engine) {
        delete impl_->engine.Sprites;
        impl_->engine.Sprites = nullptr;
        delete impl_->engine.Font;
        impl_->engine.Font = nullptr;
        if (impl_->engine.OverlayVB)
            impl_->engine.OverlayVB->Release();
        impl_->engine.OverlayVB = nullptr;
        Engine = nullptr;
    }
    // The device carries two references, one from CreateDevice and one added in Open for the
    // engine, so it takes both releases to free it.
    Release(impl_->engine.Device);  // the engine's reference
    Release(device_);
    Release(impl_->d3d);
    if (impl_->window.sdl)
        SDL_DestroyWindow(impl_->window.sdl);
    ResetVariables();
}

// On failure returns false with the reason in Why and leaves what was already created to the
// destructor.
bool TSceneRig::Open(int Width, int Height, int Samples, const std::string& DataFolder, std::string& Why) {
    width_ = Width;
    height_ = Height;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        Why = SDL_GetError();
        return false;
    }
    // SDL reads the GL attributes when it creates a window, so they must be set before that call.
    win32::ApplyGLWindowAttributes();
    impl_->window.sdl = SDL_CreateWindow("scene", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, Width, Height,
                                         SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!impl_->window.sdl) {
        Why = SDL_GetError();
        return false;
    }
    impl_->window.clientW = Width;
    impl_->window.clientH = Height;
    impl_->d3d = Direct3DCreate8(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = static_cast<UINT>(Width);
    pp.BackBufferHeight = static_cast<UINT>(Height);
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    // Samples is used directly as the enum value: 0 means no multisampling, 4 means four samples.
    pp.MultiSampleType = static_cast<D3DMULTISAMPLE_TYPE>(Samples);
    // Direct3D 8 accepts multisampling only with the discard swap effect.
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.hDeviceWindow = &impl_->window;
    pp.Windowed = 1;
    pp.EnableAutoDepthStencil = 1;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    // Presents do not wait for a refresh: a frame takes as long as its work (as in full screen).
    pp.FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    if (!impl_->d3d || FAILED(impl_->d3d->CreateDevice(0, D3DDEVTYPE_HAL, &impl_->window,
                                                       D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device_))) {
        Why = "no device";
        return false;
    }

    // Comes before any global is assigned below, so the rig's own values are not reset again.
    ResetVariables();
    TQDEngine& e = impl_->engine;
    e.Device = device_;
    device_->AddRef();  // the engine's own
    e.Width = static_cast<UINT>(Width);
    e.Height = static_cast<UINT>(Height);
    e.PresentParams = pp;
    Engine = &e;
    e.CreateDeviceObjects();
    // Camera must exist by this point. The casts keep the fraction: 1024 by 768 gives 1.333, where
    // integer division would give 1.
    Camera->Aspect = static_cast<float>(Width) / static_cast<float>(Height);
    e.PrepareDeviceObjects();
    SkyBox = &impl_->skyBox;
    if (!MakeReflectionTarget(device_)) {
        Why = "no reflection target";
        return false;
    }

    Cipher = &impl_->cipher;
    FileCipherKey = SettingsCipherKey = CAIRNFALL_CIPHER_KEY;
    vcl::SetWorkingFolder(DataFolder);
    PreviewTexture = &impl_->preview;
    SmallOverlayTexture = &impl_->small;
    LargeOverlayTexture = &impl_->large;
    NextBackgroundTexture = &impl_->sky;
    ParticleTexture = &impl_->particle;
    // Scale from an 800 by 600 layout: a 1024 by 768 window gives 1.28 both ways.
    ScaleX = static_cast<float>(Width) / 800.0f;
    ScaleY = static_cast<float>(Height) / 600.0f;
    ShadowsOn = StencilAvailable = true;
    SoundOn = false;
    MusicChoice = 0;
    SlowFrameLimit = 1.0f;
    PlayerName = "RIG";

    // Time is the rig's own: the clock moves only in Frame, so a scene does not depend on how fast
    // the machine draws.
    AppServices.TickCount = [this] { return clock_; };
    AppServices.GetElapsedTime = [this] { return impl_->frameTime; };
    AppServices.SetElapsedTime = [this](float v) { impl_->frameTime = v; };
    AppServices.PlayFrame = TMainGame::PlayFrame;
    AppServices.BigHintFrame = TMainGame::BigHintFrame;
    AppServices.LevelTransitionFrame = TMainGame::LevelTransitionFrame;
    AppServices.EnterGameFrame = TMainGame::EnterGameFrame;
    AppServices.LeaveGameFrame = TMainGame::LeaveGameFrame;
    playscene::BindLevelLookServices();
    playscene::BindServices();
    // The angle is in radians, 45 degrees. SetProjection takes the aspect stored above, so that
    // has to be set first.
    Camera->Fov = 0.7854f;
    Camera->SetProjection(Camera->Fov, Camera->Aspect, 5.0f, 400.0f);
    // A fixed seed makes the random draws repeat from run to run.
    vcl::SetRandSeed(20261226u);
    TMainGame::CreatePhysicsWorld();
    return true;
}

// Needs a successful Open. The list holds just the one set, which is why its index is 0.
bool TSceneRig::StartLevel(const std::string& Set, int Level, std::string& Why) {
    LevelSetList = vcl::TStringList{Set};
    CurrentLevelSet = 0;
    TMainGame::ScanLevelRange();
    TMainGame::LoadHiscores();
    CurrentLevel = static_cast<std::int16_t>(Level);
    if (!TMainGame::LoadLevel(0) || !TMainGame::LoadLevelResources(true, true, true)) {
        Why = "the level does not load";
        return false;
    }
    GameState = gsMenu;
    if (!TMainGame::StartGame()) {
        Why = "the game does not start";
        return false;
    }
    // Plays up to 600 frames of 16 ms, 9.6 seconds of game time, until a stone is in hand and
    // fully shown.
    for (int i = 0; i < 600; ++i) {
        if (GameState == gsPlay && HeldStone && AppearValue >= 255.0f)
            return true;
        Frame(0.016f);
    }
    Why = "play does not begin (state " + std::to_string(GameState) + ")";
    return false;
}

// Stacks the level's own stones in slot order, then puts the next one in hand above them. Needs a
// loaded level for the collisions and masses. It may place fewer than asked, stopping at
// kMaxRoundStones or at the first slot without a kind or collision; PlacedCount holds the real
// number.
void TSceneRig::BuildTower(int Stones, bool Gravity) {
    TMainGame::FreeHeldStone();
    const D3DXMATRIX identity = [] {
        D3DXMATRIX m;
        D3DXMatrixIdentity(&m);
        return m;
    }();
    const THullExtent socket = ModelExtent(SocketModel, identity);
    // Height of the top surface so far, starting at the socket's top, or at 0 if the socket has no
    // valid extent.
    float bottom = socket.Valid ? socket.MaxY : 0.0f;
    int placed = 0;
    for (int i = 1; i <= Stones && i <= kMaxRoundStones; ++i) {
        const std::uint8_t kind = KindOfSlot(i);
        if (kind == 0 || !StoneCollisions[kind])
            break;
        // A little air between the stones: bodies put into contact would be pushed apart.
        const THullExtent hull = HullExtent(kind, identity);
        // The hull is measured at the origin, so subtracting MinY puts its lowest point just above
        // the surface below. With a top of 0 and a hull from -0.5 to 0.5, y is 0.52 and the new
        // top 1.02; a second such stone lands at 1.54.
        const float y = bottom - hull.MinY + kTowerGap;
        bottom = y + hull.MaxY;
        auto* body = new TZRBody(PhysicsWorld->GetHandle(), StoneCollisions[kind]->GetHandle());
        const float m = KindMasses[kind];
        // Without gravity the body gets no mass either: it stays where it is put.
        if (Gravity) {
            body->SetEvent(GravityEvent);
            body->SetMassMatrix(m, m, m, m);
        }
        D3DXMATRIX at;
        D3DXMatrixTranslation(&at, 0.0f, y, 0.0f);
        body->SetMatrix(at);
        // Keeps the physics from putting a resting body to sleep, so the tower goes on being
        // simulated.
        body->SetAutoFreeze(false);
        if (StoneMaterial)
            body->SetMaterialGroupID(StoneMaterial->GetGroupID());
        // The slot owns its body, so one left from an earlier build is deleted before being
        // replaced.
        delete StoneBodies[static_cast<std::size_t>(i)];
        StoneBodies[static_cast<std::size_t>(i)] = body;
        StoneMatrices[static_cast<std::size_t>(i)] = at;
        placed = i;
    }
    PlacedCount = placed;
    const std::uint8_t next = KindOfSlot(PlacedCount + 1);
    const THullExtent hull = HullExtent(next, identity);
    // Leaves 2 units between the tower and the lowest point of the next stone: a top of 1.02 and a
    // MinY of -0.5 give 3.52. Set before CreateHeldStone, as is PlacedCount.
    D3DXMatrixTranslation(&SpawnMatrix, 0.0f, bottom + std::fabs(hull.Valid ? hull.MinY : 0.0f) + 2.0f, 0.0f);
    TMainGame::CreateHeldStone();
    // Marks the stone as shown and the tower as settled at once, so no frames need to run before
    // the scene can be drawn.
    AppearValue = kAppearShown;
    LastStoneSettled = true;
    DropArmed = false;
}

// Overwrites the level's record with 1 point, saves the standing tower as the record tower and
// reads it back. Call it after BuildTower, since the placed stones are what gets saved.
bool TSceneRig::ShowRecordTower() {
    RecordPoints[static_cast<std::size_t>(RecordSlot(CurrentLevel))] = 1;
    if (!TMainGame::SaveRecordTower())
        return false;
    TMainGame::LoadRecordTower();
    return RecordTowerShown;
}

void TSceneRig::Frame(float Seconds) {
    // The clock counts whole milliseconds, rounded: 0.016 adds 16 and 0.0166 adds 17, while the
    // frame time below keeps the exact value.
    clock_ += static_cast<std::uint32_t>(std::lround(Seconds * 1000.0f));
    impl_->frameTime = Seconds;
    impl_->engine.ElapsedTime = Seconds;
    impl_->engine.AppTime += Seconds;
    // The stencil is cleared along with colour and depth, so shadow counts of one frame do not
    // carry into the next.
    device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, impl_->engine.ClearColor, 1.0f, 0);
    device_->BeginScene();
    GameFrame();
    device_->EndScene();
    device_->Present(nullptr, nullptr, nullptr, nullptr);
}

std::vector<DWORD> TSceneRig::Pixels() {
    return D3D8ReadPixels(device_, nullptr, 0, 0, static_cast<UINT>(width_), static_cast<UINT>(height_));
}

bool TSceneRig::SavePng(const std::string& Path) {
    const std::vector<DWORD> px = Pixels();
    if (px.empty())
        return false;
    // Copied element by element because DWORD need not be the same type as uint32_t, and the two
    // vector types would then not convert.
    const vcl::Bytes png = mkdata::EncodePng(width_, height_, std::vector<std::uint32_t>(px.begin(), px.end()), false);
    try {
        // A failed write throws; it is turned into a false result here, like an empty picture
        // above.
        vcl::WriteHostFile(Path, png.data(), png.size());
    } catch (...) {
        return false;
    }
    return true;
}

} // namespace scenerig
