// The play screens on a real window and the OpenGL back end, without the rest of the program: the
// engine's device objects, the sky box, the reflection target and the game's services bound as
// the program binds them, a level of a data folder started from the menu into play on a fake
// clock, a tower built stone by stone, frames drawn and presented, and the picture read back.
// The pixel tests and the play benchmark share it.
#pragma once

#include "d3d8/d3d8.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace scenerig {

class TSceneRig {
public:
    TSceneRig();
    ~TSceneRig();
    TSceneRig(const TSceneRig&) = delete;
    TSceneRig& operator=(const TSceneRig&) = delete;

    // A window and device of this size and sample count (0 none) on the data folder. False, with
    // the reason in Why, when any of it cannot be made.
    bool Open(int Width, int Height, int Samples, const std::string& DataFolder, std::string& Why);

    // From the menu into play on level Level of the level set Set, with the fixed meshes and
    // pictures loaded first as start-up does; runs frames until the stone in hand is shown.
    bool StartLevel(const std::string& Set, int Level, std::string& Why);

    // Stones placed at rest in a straight column on the socket, in the order of the round's
    // sequence, and the next stone in hand above them. With Gravity the bodies have their
    // gravity, mass and material and the physics holds them; without, they have no mass and stay
    // where they are put (a tall column of mixed stones falls in the end).
    void BuildTower(int Stones, bool Gravity = true);

    // The current round as the level's record, shown beside the socket (the data folder must be
    // writable).
    bool ShowRecordTower();

    // One frame of Seconds: the clock, the frame dispatcher with the game's play frame, Present.
    void Frame(float Seconds);

    // The back buffer as the last frame left it (0xAARRGGBB, rows top first).
    std::vector<DWORD> Pixels();
    bool SavePng(const std::string& Path);

    int Width() const { return width_; }
    int Height() const { return height_; }
    IDirect3DDevice8* Device() const { return device_; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    IDirect3DDevice8* device_ = nullptr;
    int width_ = 0, height_ = 0;
    std::uint32_t clock_ = 100000;
};

} // namespace scenerig
