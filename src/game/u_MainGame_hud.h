// The heads-up display of game play: its texts in the menu's item slots, the coach's message
// panel with its layout file, and the big hints shown before some levels. The slots are drawn by
// the menu's item drawing, which the play states reach through their services.
#pragma once

#include "vcl/StringList.h"

#include <array>
#include <cstdint>
#include <string>

class TQDTexture;

// ---------------------------------------------------------------------------------------------
// Names

// The item slots of the heads-up texts.
constexpr int hsCaption = 1;    // preview caption or stone count
constexpr int hsRecord = 2;
constexpr int hsPoints = 3;
constexpr int hsHeight = 4;
constexpr int hsCountdown = 5;  // the stability countdown
constexpr int hsTitle = 6;      // level number or tutorial title
constexpr int hsMessage = 7;    // 7, 8, 9: the coach's message lines
constexpr int hsKeyHelp = 10;   // 10, 11, 12: the tutorial's key help
constexpr int kMessageLines = 3;
constexpr int kBigHintLines = 4;

// ItemCount during play, while a tutorial script runs, and while a big hint is shown.
constexpr std::uint8_t kPlayItems = 9;
constexpr std::uint8_t kTutorialItems = 12;
constexpr std::uint8_t kBigHintItems = 4;

// The kinds of coach message: their blocks in LevelMessages, in this order.
constexpr std::uint8_t cmStart = 1;
constexpr std::uint8_t cmSuccess = 2;
constexpr std::uint8_t cmFailure = 3;
// The level's colour of a kind of message (MessageColors 2..4; 1 is the heads-up lines').
std::int32_t MessageColorOf(std::uint8_t Kind);
constexpr int mcHudLines = 1;

// FailCause values the message chooses by (the judging records 0, 9 and 10 itself).
constexpr std::uint8_t fcLeftLimit = 1;
constexpr std::uint8_t fcRightLimit = 2;
constexpr std::uint8_t fcHeightLimit = 3;
constexpr std::uint8_t fcLeftGoal = 4;
constexpr std::uint8_t fcRightGoal = 5;
constexpr std::uint8_t fcHeightGoal = 6;
constexpr std::uint8_t fcNoStone = 7;
constexpr std::uint8_t fcOther = 8;

// CoachMessageRequest after the tutorial script has ended: no message until the judging asks.
constexpr std::uint8_t kScriptEnded = 1;
constexpr std::uint8_t kMessageBuilt = 0;

// ---------------------------------------------------------------------------------------------
// The panel layout ("PRAX.CFG"): design units of the 800 x 600 layout and pixels of the panel
// picture.

struct TPanelRect {
    std::uint16_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};

struct TPanelLayout {
    std::uint16_t PanelX = 0, PanelY = 0;
    std::array<TPanelRect, 4> PanelRects{};  // normal, solved, failed, and one kept unused
    std::array<std::array<std::int16_t, 3>, 2> LineOffsetX{};  // [pose][line 1..3 at 0..2]
    std::array<std::int16_t, 3> LineY{};
    std::array<TPanelRect, 2> FigureRects{};  // [pose]
    std::array<std::uint16_t, 2> FigureX{}, FigureY{};
};

// The lines of a panel layout file and the line each value stands on.
constexpr int kPanelLayoutLines = 45;

extern TPanelLayout PanelLayout;
// The big hint's picture; no texture while none is shown or its picture is missing.
extern TQDTexture BigHintTexture;

// The layout from the lines of a panel layout file. False, with the reason in Why and Layout
// untouched, when the file is short or a value is not a number within its field's range.
bool ReadPanelLayout(const vcl::TStringList& Lines, TPanelLayout& Layout, std::string& Why);

// ---------------------------------------------------------------------------------------------
// Coach messages

// One line of a message block as shown: up to three text lines and the figure's pose.
struct TMessageText {
    std::array<std::string, 3> Lines;
    std::uint8_t Pose = 0;       // 1 only for the pose digit "1"
    std::uint8_t LineCount = 0;  // 0 when nothing worth a panel is left
};

// Splits a message line "TEXT;TEXT;TEXT;P": the text before each of the first three ";" (the
// pose digit, the last character, not counted), and the line count the slots show.
TMessageText SplitMessageLine(const std::string& Line);

// The failure cause a message names when the judging recorded none: the later test of the
// goals, the stones left and the limits wins.
std::uint8_t FailCauseOfTower();

// The rows string of the heads-up lines for this many upcoming stones and the language: the
// lines 2 to 4 stand below the column of upcoming stones. The count is kept within 1..13, where
// every row stays three digits long.
std::string HudRows(int PreviewStones, std::uint8_t Lang);

// The big-hint text file of this number in the current set, or in INFOS when the set has none,
// and the folder it lies in; empty when neither exists.
std::string BigHintTextFile(int Number, std::string& Folder);
// Its picture in that folder: the language's own, else the shared one; empty when neither.
std::string BigHintPictureFile(const std::string& Folder, int Number, std::uint8_t Lang);
// Lets the big hint's picture go; the next LoadBigHint reads the files again.
void ForgetBigHint();
