// Level files ".LVL": every value as the file holds it, and the writer that lays the values out
// line by line (free lines are written empty).
#pragma once

#include "vcl/StringList.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace mkdata {

struct LevelKind {
    int shape = 1;
    double mass = 1.0;
    int points = 10;
    int tiltBonus = 0;
    std::array<int, 3> colour{200, 200, 200};
    int previewAngle = 0;
};

struct LevelSpec {
    std::string titleEnglish = "LEVEL";
    std::string titleGerman = "LEVEL";
    // Stone/stone, ground/stone, socket/stone: static friction, kinetic friction, elasticity, softness.
    std::array<double, 12> materials{0.9, 0.7, 0.05, 0.1, 0.9, 0.7, 0.05, 0.1, 0.9, 0.7, 0.05, 0.1};
    std::vector<LevelKind> kinds{LevelKind{}};
    std::vector<int> shapeValues{0};  // the per-shape lines, shape 1 first (the symmetry class)

    std::string groundSet, addOnSet, textureSet, soundSet, music;
    std::array<double, 3> skyBoxSpin{0, 0, 0};
    std::array<double, 3> skyBoxAngles{0, 0, 0};
    double gravity = 9.81;
    double wobbleAmplitude = 0.0;
    std::int64_t wobbleSpeedX = 0, wobbleSpeedY = 0;
    std::array<int, 3> levelColour{255, 255, 255};

    double stabilityThreshold = 0.05;
    double heightGoal = 0, leftGoal = 0, rightGoal = 0;
    double heightLimit = 0, leftLimit = 0, rightLimit = 0;
    int unusedByte = 0;  // line LB+9
    std::array<double, 3> secondLight{300, 300, -200};
    double secondLightSpeed = 0;
    std::string stoneShine = "0";
    int reflectionSize = 0;
    double reflectionBlend = 0.5;
    std::string reflection = "0000";
    double calmThreshold = 0.2;
    int nextStoneDelay = 500;
    std::string meshLetters = "DY";
    int stoneCount = 10;
    std::string orderMode = "0";
    double reflectionEyeZ = -40;
    bool failureByCause = false;  // stored negated as the random failure message

    double socketMass = 0;
    int pictureNumber = 0;
    int shadowAlpha = 120;
    double fogStart = 100, fogEnd = 50;
    std::int64_t fogColour = 0;
    std::string skyBox = "-1";
    std::string skyPicture;
    std::string swapAllowed = "-1";
    std::int64_t countdownDistance = 30;
    int startPoints = 0;
    std::array<double, 3> lightBase{0, -40, -52};
    std::array<double, 3> lightDirection{38, -25, 15};
    std::array<double, 3> lightDiffuse{1, 1, 1};
    std::array<double, 3> lightAmbient{0.5, 0.5, 0.5};

    std::vector<int> sequence;  // kinds; a negative entry marks the order position
    bool comicLook = false;
    std::vector<std::string> startMessages, successMessages, failureMessages;

    std::array<int, 3> outlineColour{0, 0, 0};
    std::array<std::int64_t, 4> messageColours{0x8080FF, 0xFFFF00, 0x00FF00, 0xFF0000};
    bool unusedBoolean = false;  // line LQ+8
    bool upsideDown = false;
    int mouseFactorX = 10, mouseFactorY = 10;
    std::vector<std::string> addOnLines;

    std::array<int, 3> recordOffset{6, 0, 0};
    bool noRepeat = false;
    int stonesToUse = 0;
    std::string targetTexture;
    std::array<int, 3> gridCellColour{0, 0, 0};
    bool targetTinted = false, silhouetteAlways = false, targetTextured = false, silhouetteLight = false;
    std::string stoneTexture;
    bool sideModelShown = false, targetStonesShown = false;
    bool targetLight = false, strictTangram = false, recordBaseAlways = false, coverMarkInverted = false;
    int matchScale = 100;
    int gridCellAlpha = 150;

    std::string shineTexture;
    int shufflePercent = 0;
    double gridZ = 1.01;
    int previewCount = 3;
    std::string skyBoxName;
    int bigHint = 0;
    int tutorialResumeStep = 0;  // the level keeps it negated
    std::string socket;
    std::array<double, 8> wobble{1, 20, 300, 400, 500, 600, 700, 800};  // W1..W8
    bool wobbleStones = false, wobbleTargets = false;
    double cameraDistance = 18;
    double lookAtHeight = 2;
    int shinePulseSpeed = 0;
};

// The lines of the level file.
vcl::TStringList WriteLevelLines(const LevelSpec& level);

// The levels of the demo set, level 1 first.
std::vector<LevelSpec> DemoLevels();

} // namespace mkdata
