// What the level load hands to the set-up: the engine settings a level file makes, and the
// physics and sounds of a full load, prepared before anything is replaced.
#pragma once

#include "u_LevelFile.h"

#include "u_zrBody.h"

#include <array>
#include <memory>
#include <string>

// The names the default look gives the level's sets and socket.
extern const char* const kDefaultLookTextureSet;  // "PLASTIC"
extern const char* const kDefaultLookSocket;      // "DEFAULT"

// The collision shapes a full load builds its bodies from, read before the old bodies go.
struct TLevelSetupPlan {
    std::unique_ptr<TZRCollision> Ground;
    std::unique_ptr<TZRCollision> Socket;
    std::array<std::unique_ptr<TZRCollision>, kMaxKinds + 1> Stones;
};

// The set's own file when the set has a name and the file exists, else the shared file (a set
// without a name has no folder to look in).
std::string SetFileOrShared(const std::string& SetName, const std::string& SetFile, const std::string& SharedFile);

// Reads the ground, socket and stone shapes for these names and kinds. False, with the reason,
// when one is missing or damaged; the plan then holds nothing.
bool PrepareLevelSetup(const std::string& GroundSet, const std::string& Socket, std::uint8_t Kinds,
                       const std::array<std::uint8_t, kMaxKinds + 1>& Shapes, TLevelSetupPlan& Plan,
                       std::string& Why);

// Replaces the bodies, the material pairs, the gravity, the stone shapes and the level sounds
// (the names and kinds are those of the level data by now).
void CommitLevelSetup(const TLevelFile& Level, TLevelSetupPlan& Plan);

// The engine side of a level file: clear colour and fog, light 0, the camera's up vector.
void ApplyLevelFog(D3DCOLOR Color, float Start, float End);
void ApplyLevelLight();
void ApplyCameraUp();
