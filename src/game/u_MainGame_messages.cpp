// The coach's messages: the line of the level's start, success or failure block chosen for the
// round (by the tutorial's step, at random, or by what went wrong), split into the three message
// slots, placed on the panel for the figure's pose; and the panel itself, faded in while a
// message is due and drawn with the coach figure.
#include "u_MainGame_hud.h"

#include "u_MainGame.h"
#include "u_MainGame_round.h"
#include "u_MainGame_tutorial.h"

#include "qd_engine.h"
#include "u_surface.h"
#include "u_texture.h"

#include "vcl/Numbers.h"
#include "vcl/Random.h"

#include <algorithm>
#include <limits>

namespace {

// BuildCoachMessage picks one line of LevelMessages, cuts it into texts and a pose, and stores the
// result twice: the texts in the MenuItems slots, and the texts, pose and line count in
// CoachMessage. LayoutMessageLines and DrawMessagePanel work from CoachMessage, so a message has
// to be built before it can be placed or timed. DrawMessagePanel moves PanelFade up or down by the
// frame time and empties the slots once the panel has faded out.
constexpr float kPanelFadeRate = 700.0f;  // alpha per second
constexpr float kOpaque = 255.0f;
constexpr std::uint32_t kIntroMessageTime = 5000;
constexpr char kPoseOne = '1';
const char* const kSilentLine = " ";

// The message lines are entries of the shared MenuItems array, from hsMessage on, so writing a
// slot changes what the item drawing sees.
TLine& Slot(int i) { return MenuItems[static_cast<std::size_t>(i)]; }

std::int32_t Scaled(int v, float scale) {
    return static_cast<std::int32_t>(vcl::Round(static_cast<double>(v) * static_cast<double>(scale)));
}

RECT RectOf(const TPanelRect& r) { return RECT{r.Left, r.Top, r.Right, r.Bottom}; }

// Any pose but 1 falls back to 0, which keeps the index valid for the layout's two-pose arrays.
int PoseIndex() { return CoachMessage.Pose == 1 ? 1 : 0; }

// The line of block Kind for this round, or nothing when the level's blocks do not hold it.
bool ChooseLine(std::uint8_t Kind, std::string& Line) {
    // The blocks lie one after another, each divided evenly among the languages. With block sizes
    // 6 and 4, two languages and Language 1, Kind 2 gives base 6, share 2 and first 8, so its
    // lines are 8 and 9.
    int base = 0;
    for (int k = 1; k < Kind; ++k)
        base += CoachMessage.BlockSizes[static_cast<std::size_t>(k - 1)];
    const int languages = std::max<int>(LanguageCount, 1);
    const int share = CoachMessage.BlockSizes[static_cast<std::size_t>(Kind - 1)] / languages;
    const int first = base + Language * share;

    int offset = 0;
    if (Kind == cmStart && TutorialActive) {
        offset = TutorialMessageIndex;
    } else if (Kind != cmFailure || RandomFailureMessage) {
        offset = vcl::Random(share);
    } else {
        // A cause already set during the round is kept; only an unset one is worked out from the
        // tower. The cause is itself the offset, so the failure lines must stand in the order of
        // the fc values.
        if (FailCause == fcNone)
            FailCause = FailCauseOfTower();
        offset = FailCause;
    }
    const int index = first + offset;
    // An offset past the share would show another language's line, and a language past the count
    // would run into the next block. An empty share ends here too, since offset 0 is not below it.
    if (Language >= languages || offset >= share || index >= LevelMessages.Count()) {
        ReportGameProblem("The level has no message " + std::to_string(offset) + " in its " +
                          (Kind == cmStart ? "start" : Kind == cmSuccess ? "success" : "failure") +
                          " block; the coach says nothing.");
        return false;
    }
    Line = LevelMessages[index];
    return true;
}

} // namespace

// The last character is the pose digit and each text ends with a semicolon; text after the last
// semicolon is dropped. "Well;done;1" gives the lines "Well" and "done", an empty third line and
// pose 1.
TMessageText SplitMessageLine(const std::string& Line) {
    TMessageText m;
    if (Line.empty())
        return m;  // no pose digit, no text: nothing to show
    // Only the digit 1 names the second pose: the layout has no third.
    m.Pose = Line.back() == kPoseOne ? 1 : 0;
    const std::string body = Line.substr(0, Line.size() - 1);
    std::size_t from = 0;
    for (std::size_t i = 0; i < m.Lines.size(); ++i) {
        const std::size_t semicolon = body.find(';', from);
        if (semicolon == std::string::npos)
            break;
        m.Lines[i] = body.substr(from, semicolon - from);
        from = semicolon + 1;
    }
    const bool l1 = !m.Lines[0].empty(), l2 = !m.Lines[1].empty(), l3 = !m.Lines[2].empty();
    // Texts with a gap, such as a first and a third line only, count as 3 so that each keeps its
    // own place.
    m.LineCount = l1 && !l2 && !l3 ? 1 : l1 && l2 && !l3 ? 2 : 3;
    return m;
}

// Every test runs and the last one that holds wins, so a broken limit outranks a missing stone,
// which outranks an unmet goal. A tower that is too low and also past the left limit yields
// fcLeftLimit.
std::uint8_t FailCauseOfTower() {
    std::uint8_t cause = fcOther;
    bool matched = false;
    auto test = [&](bool holds, std::uint8_t c) {
        if (holds) {
            cause = c;
            matched = true;
        }
    };
    test(LeftActive(LeftGoal) && TowerMinX > LeftGoal, fcLeftGoal);
    test(RightActive(RightGoal) && TowerMaxX < RightGoal, fcRightGoal);
    test(HeightActive(HeightGoal) && TowerHeight < HeightGoal, fcHeightGoal);
    if (KindOfSlot(PlacedCount + 1) == 0)
        test(true, TangramTarget ? fcOrder : fcNoStone);
    test(LeftActive(LeftLimit) && TowerMinX < LeftLimit, fcLeftLimit);
    test(RightActive(RightLimit) && TowerMaxX > RightLimit, fcRightLimit);
    test(HeightActive(HeightLimit) && TowerHeight > HeightLimit, fcHeightLimit);
    return matched ? cause : fcOther;
}

void TMainGame::BuildCoachMessage(std::uint8_t Kind) {
    if (Kind < cmStart || Kind > cmFailure)
        return;
    std::string line;
    const bool found = ChooseLine(Kind, line);
    TMessageText m = found ? SplitMessageLine(line) : TMessageText{};

    // All three slots are written, so a shorter message leaves no line of the one before.
    for (int i = 0; i < kMessageLines; ++i)
        Slot(hsMessage + i).Text = m.Lines[static_cast<std::size_t>(i)];
    static const char* const kBehavior[] = {"073-A0000,", "073-A0000,", "073-A0000,083-A0000,",
                                            "073-A0000,083-A0000,093-A0000,"};
    AppServices.LayoutItem("", "", kBehavior[m.LineCount]);
    CoachMessageRequest = kMessageBuilt;

    if (TutorialWait == twAutomatic) {
        // The wait grows with the raw line, semicolons and digit included: 40 characters in two
        // lines give 80 * 40 + 200 * 2 = 3600.
        const std::int64_t wait = 80 * static_cast<std::int64_t>(line.size()) + 200 * std::int64_t{m.LineCount};
        // A step whose message is missing passes at once instead of waiting for a turned stone
        // (a wait of 0).
        TutorialWait = static_cast<std::int32_t>(std::clamp<std::int64_t>(wait, 1, std::numeric_limits<std::int32_t>::max()));
    }
    // A single text of one character, such as the silent blank, counts as no message. The wait
    // above has already been taken from the full count.
    if (m.LineCount == 1 && m.Lines[0].size() < 2)
        m.LineCount = 0;
    if (m.LineCount == 0)
        MessageUntil = NowTicks - 1;  // no panel for an empty message

    // The fields are copied singly because CoachMessage also holds the level's BlockSizes, which
    // must survive for the next choice.
    CoachMessage.Lines = m.Lines;
    CoachMessage.Pose = m.Pose;
    CoachMessage.LineCount = m.LineCount;
}

// Only Y is scaled here; the X offsets go in as the layout file gives them. Slots beyond the line
// count keep their old position.
void TMainGame::LayoutMessageLines() {
    const int p = PoseIndex();
    const auto& offsets = PanelLayout.LineOffsetX[static_cast<std::size_t>(p)];
    const auto& y = PanelLayout.LineY;
    switch (CoachMessage.LineCount) {
    case 3:
        for (int i = 0; i < 3; ++i) {
            Slot(hsMessage + i).OffsetX = offsets[static_cast<std::size_t>(i)];
            Slot(hsMessage + i).Y = Scaled(y[static_cast<std::size_t>(i)], ScaleY);
        }
        break;
    case 2:
        // Two lines sit between the three places (the halving truncates towards zero).
        for (int i = 0; i < 2; ++i) {
            // With places at 10, 30 and 50 the two lines go to 20 and 40 before scaling.
            const int a = y[static_cast<std::size_t>(i)], b = y[static_cast<std::size_t>(i + 1)];
            Slot(hsMessage + i).OffsetX = offsets[static_cast<std::size_t>(i)];
            Slot(hsMessage + i).Y = Scaled(a + (b - a) / 2, ScaleY);
        }
        break;
    default:
        Slot(hsMessage).OffsetX = offsets[0];
        Slot(hsMessage).Y = Scaled(y[1], ScaleY);
        break;
    }
}

void TMainGame::DrawMessagePanel() {
    const float dt = AppServices.GetElapsedTime();
    const float step = kPanelFadeRate * dt;
    // In a tutorial this rise offsets the fall further down, so a visible panel stays up; when a
    // message is due both rises add up. Otherwise the camera intro renews the deadline every
    // frame, so the message time starts to run only after the intro.
    if (TutorialActive)
        PanelFade = std::min(kOpaque, PanelFade + step);
    else if (CameraIntro)
        MessageUntil = CoachMessage.LineCount > 0 ? NowTicks + kIntroMessageTime : NowTicks - 1;

    const bool failed = FailedStone > 0;
    // The deadline counts only until the first stone is placed; a failed or solved round shows the
    // panel regardless of it.
    if ((NowTicks < MessageUntil && PlacedCount == 0) || failed || RoundSolved) {
        PanelFade = std::min(kOpaque, PanelFade + step);
    } else {
        PanelFade -= step;
        if (PanelFade < 0.0f) {
            // The texts are cleared only when the fade has run out, so they stay in their slots
            // while the panel is still fading.
            PanelFade = 0.0f;
            for (int i = hsMessage; i < hsMessage + kMessageLines; ++i)
                Slot(i).Text.clear();
            AppServices.LayoutItem("7-20,8-20,9-20,", "", "");
        }
    }
    if (PanelFade <= 0.0001f)
        return;
    TQDSpriteEngine* sprites = Engine ? Engine->Sprites : nullptr;
    if (!sprites)
        return;

    // A solved round takes precedence over a failed stone in choosing the panel picture.
    const std::size_t r = RoundSolved ? 1 : failed ? 2 : 0;
    // The fade becomes the alpha byte over white: 128 gives 0x80FFFFFF. PanelFade must stay within
    // 0..255 for the shift to fit.
    const D3DCOLOR colour = static_cast<D3DCOLOR>(vcl::Round(PanelFade)) << 24 | 0xFFFFFFu;
    sprites->DrawSpriteRotated(Scaled(PanelLayout.PanelX, ScaleX), Scaled(PanelLayout.PanelY, ScaleY), ScaleX, ScaleY,
                               RectOf(PanelLayout.PanelRects[r]), PanelTexture, 0.0f, 0, 0, true, colour);
    // A tutorial step with the silent line shows the panel without the coach figure.
    if (TutorialActive && Slot(hsMessage).Text == kSilentLine)
        return;
    const auto p = static_cast<std::size_t>(PoseIndex());
    sprites->DrawSpriteRotated(Scaled(PanelLayout.FigureX[p], ScaleX), Scaled(PanelLayout.FigureY[p], ScaleY), ScaleX,
                               ScaleY, RectOf(PanelLayout.FigureRects[p]), PanelTexture, 0.0f, 0, 0, true, colour);
}
