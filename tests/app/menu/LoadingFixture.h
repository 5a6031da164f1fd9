// Common set-up of the loading, menu-frame and exit-sequence tests: the menu tests' recorders,
// an engine of 800 x 600 on the sprite recorder's device (pictures the menu loads are made there
// and its draws are read back as quads), the picture records, the transitions and the cursor,
// and every loading and frame service bound to write down what it is asked to do.
#pragma once

#include "MenuFixture.h"
#include "SpriteRecorder.h"

#include "u_Cursor.h"
#include "u_Effects.h"
#include "u_texture.h"

#include "DataSet.h"
#include "Pictures.h"
#include "support/EngineOnDevice.h"
#include "support/TempDir.h"

#include "cairnfall_config.h"

#include "vcl/Exceptions.h"
#include "vcl/Paths.h"

#include <array>
#include <set>
#include <string>
#include <vector>

// Stands in for what the menu's loading and frame code reaches outside itself. SetUp points shared
// globals at members of the fixture and fills the service tables with lambdas. A call from the
// code under test then either adds a line of text to `events`, which a test drains with TakeEvents
// and compares in order, or goes on to the recorder's sprite engine, whose quads are read back.
// WriteData and WritePicture supply input files beforehand, and TearDown puts back empty service
// tables and the earlier working folder.
class LoadingTest : public MenuTest {
protected:
    void SetUp() override {
        // Has to run first: it resets the shared variables and the menu services, which would undo
        // the pointers and bindings set below.
        MenuTest::SetUp();
        recorder.Bind();
        BackgroundTexture = &background;
        NextBackgroundTexture = &next;
        CursorTexture = &cursorPicture;
        FontTexture = &font;
        Effects = &effects;
        Cursor = &cursor;
        EffectType = 0;
        ProgressMax = EffectStartTick = EffectDuration = 0;
        BackgroundFileName.clear();
        EffectsServices.DrawSpriteSized = [this](std::int32_t x, std::int32_t y, float w, float h,
                                                 const TQDTexture& t, bool f, D3DCOLOR c) {
            recorder.Sprites().DrawSpriteSized(x, y, w, h, t, f, c);
        };
        EffectsServices.DrawSpriteRotatedSigned = [this](std::int32_t x, std::int32_t y, float w, float h,
                                                         const RECT& r, const TQDTexture& t, float a, std::int32_t cx,
                                                         std::int32_t cy, std::int8_t s, std::int32_t u, bool f,
                                                         D3DCOLOR c) {
            // Noted before the draw is passed on, because a finished quad no longer tells which
            // pivot it was turned about. Each turned draw overwrites the one before.
            lastTurn = {&t, cx, cy};
            recorder.Sprites().DrawSpriteRotatedSigned(x, y, w, h, r, t, a, cx, cy, s, u, f, c);
        };
        CursorServices = TCursorServices{};
        // Cursor draws leave no quad. Both forms add the same word to `events`, so a test sees
        // when the cursor was drawn in relation to other steps, but not where.
        CursorServices.DrawSprite = [this](WORD, WORD, const TQDTexture&, D3DCOLOR) { events.push_back("cursor"); };
        CursorServices.DrawSpriteSized = [this](WORD, WORD, float, float, const TQDTexture&, bool, D3DCOLOR) {
            events.push_back("cursor");
        };

        LoadingServices = TLoadingServices{};
        LoadingServices.LoadSound = [this](const std::string& name, int slot) -> HRESULT {
            events.push_back("sound " + name + " -> " + std::to_string(slot));
            return S_OK;
        };
        LoadingServices.KeepEmptySoundSlot = [this](int slot) { events.push_back("empty slot " + std::to_string(slot)); };
        LoadingServices.SetSoundVolume = [this](int percent, int slot) {
            events.push_back("volume " + std::to_string(percent) + " -> " + std::to_string(slot));
        };
        // Reports success without opening anything, so the contents of an Ogg file play no part in
        // these tests.
        LoadingServices.LoadOgg = [this](const std::string& name, int slot) -> HRESULT {
            events.push_back("ogg " + name + " -> " + std::to_string(slot));
            return S_OK;
        };
        LoadingServices.SetOggLoops = [this](int loops, int slot) {
            events.push_back("ogg loops " + std::to_string(loops) + " -> " + std::to_string(slot));
        };
        LoadingServices.SetOggVolume = [this](int percent, int slot) {
            events.push_back("ogg volume " + std::to_string(percent) + " -> " + std::to_string(slot));
        };
        LoadingServices.PlayOgg = [this](int slot) { events.push_back("play ogg " + std::to_string(slot)); };
        LoadingServices.NormalizeNormals = [this] { events.push_back("normalize normals"); };
        LoadingServices.InitGameDefaults = [this] { events.push_back("game defaults"); };
        LoadingServices.LoadConfig = [this] { events.push_back("progress file"); };
        LoadingServices.LoadHiscores = [this] { events.push_back("records"); };
        LoadingServices.CreatePhysicsWorld = [this] { events.push_back("physics world"); };
        LoadingServices.LoadLevel = [this](std::uint8_t preview) {
            events.push_back("level, preview " + std::to_string(preview));
        };
        LoadingServices.LoadLevelResources = [this](bool textures, bool meshes, bool fixed) {
            // Each flag that is set adds its word, in a fixed order: textures and fixed without
            // meshes gives "resources: textures fixed", and no flag at all gives just
            // "resources:".
            events.push_back(std::string("resources:") + (textures ? " textures" : "") + (meshes ? " meshes" : "") +
                             (fixed ? " fixed" : ""));
        };
        LoadingServices.LoadTileFootprints = [this] { events.push_back("tile footprints"); };

        MenuFrameServices = TMenuFrameServices{};
        MenuFrameServices.ScreenHeight = [this] { return screenHeight; };
        // Keys change only when the input is read. A code a test puts into `nextKeys` is unknown
        // to KeyDown until the next UpdateInput, and stays held until the test takes it out and
        // the input is read again.
        MenuFrameServices.UpdateInput = [this] { keysDown = nextKeys; };
        MenuFrameServices.KeyDown = [this](int code) { return keysDown.count(code) > 0; };
        MenuFrameServices.DrawSystemText = [this](std::int32_t x, std::int32_t y, const std::string& text,
                                                  D3DCOLOR color) {
            char c[16];
            // Eight upper-case hex digits with leading zeros, so 0xFF00 is written as 0000FF00 and
            // expected lines always have the same form.
            std::snprintf(c, sizeof c, "%08X", static_cast<unsigned>(color));
            events.push_back("text " + text + " at " + std::to_string(x) + "," + std::to_string(y) + " " + c);
        };
        MenuFrameServices.GetFPS = [] { return 61; };
        // Only noted, never waited for, so a frame limiter costs the tests no time.
        MenuFrameServices.Sleep = [this](std::uint32_t ms) { events.push_back("sleep " + std::to_string(ms)); };
        AppServices.Quit = [this] { events.push_back("quit"); };
    }
    void TearDown() override {
        // The lambdas hold `this`, so they are dropped while the fixture still exists; a call
        // after its end would reach members that are gone.
        LoadingServices = TLoadingServices{};
        MenuFrameServices = TMenuFrameServices{};
        EffectsServices = TEffectsServices{};
        CursorServices = TCursorServices{};
        Effects = nullptr;
        Cursor = nullptr;
        EffectType = 0;
        BackgroundFileName.clear();
        vcl::SetWorkingFolder(savedFolder);
        MenuTest::TearDown();
    }

    // The shipped demo data as the working folder, under the key it was enciphered with.
    void UseDemoData() {
        // Takes the place of the test's own folder and key together, as the demo files can only be
        // read with the key they were written with. TearDown restores the folder, and the next
        // SetUp the keys.
        vcl::SetWorkingFolder(testing_support::BinDir() + "/DATAS");
        FileCipherKey = SettingsCipherKey = CAIRNFALL_CIPHER_KEY;
    }

    // A file of the test's own data folder, enciphered under the path the game spells.
    void WriteData(const std::string& spelled, const std::string& text) {
        // The spelled path serves twice, for the place on disk and for the enciphering, and the
        // key is the one in force at this call. A test that changes FileCipherKey must do so
        // before it writes.
        dir.Write(mkdata::DiskPathFor(spelled), mkdata::Encipher(spelled, FileCipherKey, vcl::Bytes(text.begin(), text.end())));
    }
    void WritePicture(const std::string& spelled, int width, int height) {
        // One opaque colour for all pixels. The width is widened before the multiplication, so the
        // product is not formed in int.
        std::vector<std::uint32_t> px(static_cast<std::size_t>(width) * height, 0xFF8090A0u);
        dir.Write(mkdata::DiskPathFor(spelled),
                  mkdata::Encipher(spelled, FileCipherKey, mkdata::EncodePng(width, height, px, false)));
    }

    // The events of the frames since the last call.
    std::vector<std::string> TakeEvents() {
        std::vector<std::string> e;
        // Swapping with an empty list hands over the events and clears the member in one step. Two
        // calls in a row therefore give an empty second list. Hint, item and page events of
        // MenuTest arrive in the same list.
        e.swap(events);
        return e;
    }

    // Declared before `dir` because members are initialised in the order of declaration: the
    // folder is noted before the temporary one can take its place.
    std::string savedFolder = vcl::WorkingFolder();
    testing_support::TempDir dir;
    SpriteRecorder recorder;
    // Must stay below `recorder`, whose device it uses: it is then built after the recorder and
    // destroyed before the recorder releases that device.
    EngineOnDevice engine{recorder.Device(), 800, 600};
    std::uint32_t screenHeight = 600;
    TQDTexture background, next, cursorPicture, font;
    TEffects effects;
    TCursor cursor;
    // The picture a corner rotation turned last, and its pivot.
    struct Turn {
        // A null picture with a pivot of -1, -1 means that no turned draw has happened yet.
        const TQDTexture* picture = nullptr;
        std::int32_t cx = -1, cy = -1;
    } lastTurn;
    // The keys held at the next input reading, and those held at the last one.
    std::set<int> nextKeys, keysDown;
};
