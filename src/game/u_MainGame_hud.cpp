// The heads-up texts of game play in the item slots: at a round's start the captions, the record,
// the level's name and the tutorial's key help with their layout; in every play frame the stone
// count, points, height and the stability countdown; and in both the coach message the round
// asks for.
#include "u_MainGame_hud.h"

#include "u_MainGame.h"
#include "u_MainGame_round.h"
#include "u_MainGame_tutorial.h"

#include "u_texture.h"

#include "vcl/Numbers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

TPanelLayout PanelLayout;
TQDTexture BigHintTexture;

namespace {

constexpr int kFirstPreview = 1, kLastPreview = 13;
constexpr int kHudOffsetX = 6;
constexpr float kCountdownShown = 0.5f;  // seconds of countdown before it is shown
constexpr double kCountdownFrom = 5.9;
constexpr int kKeyHelpSpacing = -4;

struct THudWords {
    const char* Preview;
    const char* Record;
    const char* Points;
    const char* Height;
    const char* StonesToUse;
    const char* Remaining;
    const char* StableBefore;
    const char* StableAfter;
    std::array<const char*, 3> KeyHelp;
    std::array<int, 10> Spacing;  // letter spacing of slots 1..9
    int CountdownX;               // design units
};

const THudWords kEnglish{"PREVIEW:",
                         "RECORD: ",
                         "POINTS: ",
                         "HEIGHT: ",
                         "STONES TO USE: ",
                         "REMAINING STONES: ",
                         "TOWER MUST BE STABLE FOR ",
                         " SEC.",
                         {"<RETURN> - NEXT SENTENCE", "HOLD <RETURN> - WAIT", "<BACKSPACE> - PREVIOUS SENTENCE."},
                         {0, -3, -3, -3, -3, -4, -3, -5, -5, -5},
                         212};

const THudWords kGerman{"VORSCHAU:",
                        "REKORD: ",
                        "PUNKTE: ",
                        "H\xD6HE: ",
                        "ZU VERWENDENDE STEINE: ",
                        "VERBLEIBENDE STEINE: ",
                        "TURM MUSS STABIL SEIN F\xDCR ",
                        " SEK.",
                        {"<RETURN> - N\xC4"
                         "CHSTER SATZ",
                         "HOLD <RETURN> - WARTEN", "<BACKSPACE> - VORHERIGER SATZ"},
                        {0, -3, -3, -3, -4, -3, -3, -5, -5, -5},
                        195};

const THudWords& Words() { return Language == lgGerman ? kGerman : kEnglish; }

TLine& Slot(int i) { return MenuItems[static_cast<std::size_t>(i)]; }

void Layout(const std::string& placement, const std::string& rows = "", const std::string& behavior = "") {
    AppServices.LayoutItem(placement, rows, behavior);
}

// A height shown as a whole number; a body thrown out of the world gives no sensible one.
std::int64_t ShownHeight(float height) {
    if (!std::isfinite(height))
        return 0;
    return vcl::Round(std::clamp(static_cast<double>(height), -1e9, 1e9));
}

std::string Number(std::int64_t n) { return vcl::IntToStr(n); }

std::uint16_t LevelRecord() {
    const int slot = RecordSlot(CurrentLevel);
    return slot < 0 ? 0 : RecordPoints[static_cast<std::size_t>(slot)];
}

void StartTexts(const THudWords& w) {
    Slot(hsCaption).Text = w.Preview;
    Slot(hsRecord).Text = TangramLevel && TangramTarget ? std::string() : w.Record + Number(LevelRecord());
    for (int i : {hsPoints, hsHeight, hsCountdown, hsMessage})
        Slot(i).Text.clear();
    Slot(hsTitle).Text = CurrentLevel >= 1 ? "LEVEL " + Number(CurrentLevel) : "TUTORIAL: " + LevelTitle;
    for (int i : {hsCaption, hsRecord, hsPoints, hsHeight, hsTitle})
        Slot(i).OffsetX = kHudOffsetX;
    for (int i = 1; i <= hsMessage + kMessageLines - 1; ++i)
        Slot(i).LetterSpacing = w.Spacing[static_cast<std::size_t>(i)];
    Layout("1A30,2A30,3A30,4A30,5-30,6A30,", HudRows(PreviewCount, Language),
           "013-A0000,023-A0000,033-A0000,043-A0000,053-A0000,063-A0000,");
    for (int i = hsCaption; i <= hsTitle; ++i)
        Slot(i).FixedColor = MessageColors[mcHudLines];

    if (TutorialActive) {
        for (int k = 0; k < 3; ++k) {
            TLine& line = Slot(hsKeyHelp + k);
            line.OffsetX = 0;
            line.LetterSpacing = kKeyHelpSpacing;
            line.Text = w.KeyHelp[static_cast<std::size_t>(k)];
        }
        Layout("10b20,11b20,12b20,", "10010,11025,12040,", "103-A0000,113-A0000,123-A0000,");
        for (int k = 0; k < 3; ++k)
            Slot(hsKeyHelp + k).FixedColor = MessageColors[mcHudLines];
    }
    // The key help is shown whenever the script runs: after a big hint too, and in a round
    // started again after the script had ended in the one before.
    ItemCount = TutorialActive ? kTutorialItems : kPlayItems;
}

void FrameTexts(const THudWords& w) {
    if (StoneCount < 0) {
        const std::int64_t left = StonesToUse > 0 ? std::int64_t{StonesToUse} - PlacedCount
                                                  : std::abs(std::int64_t{StoneCount}) - PlacedCount;
        const char* caption = StonesToUse > 0 ? w.StonesToUse : w.Remaining;
        Slot(hsCaption).Text = left > 0 ? caption + Number(left) : std::string(w.Preview);
        Layout("1A30,");
    }
    if (!TangramLevel) {
        Slot(hsPoints).Text = w.Points + Number(TowerPoints());
        Slot(hsHeight).Text = w.Height + Number(ShownHeight(TowerHeight));
        Layout("3A30,4A30,");
    }
    if (StableTime > kCountdownShown && EndTimer == 0) {
        const std::int64_t seconds = vcl::Round(kCountdownFrom - static_cast<double>(StableTime));
        Slot(hsCountdown).Text = w.StableBefore + Number(seconds) + w.StableAfter;
        Layout("5-30,");
        Slot(hsCountdown).X = static_cast<std::int32_t>(vcl::Round(w.CountdownX * static_cast<double>(ScaleX)));
    }
}

// The message the round asks for, once per request: a failure's, a solved round's, or the start
// message before the first stone (and every tutorial step's).
void MessageStep() {
    if (CoachMessageRequest == kBuildMessage) {
        std::uint8_t kind = 0;
        if (FailedStone > 0)
            kind = cmFailure;
        else if (RoundSolved)
            kind = cmSuccess;
        else if (PlacedCount == 0 || TutorialActive)
            kind = cmStart;
        if (kind != 0) {
            TMainGame::BuildCoachMessage(kind);
            for (int i = hsMessage; i < hsMessage + kMessageLines; ++i)
                Slot(i).FixedColor = MessageColorOf(kind);
            TMainGame::LayoutMessageLines();
            Layout("7-20,8-20,9-20,");
        }
    }
    if (PanelFade > 0.001f)
        for (int i = hsMessage; i < hsMessage + kMessageLines; ++i)
            Slot(i).FadeValue = PanelFade;
}

} // namespace

std::int32_t MessageColorOf(std::uint8_t Kind) {
    return Kind >= cmStart && Kind <= cmFailure ? MessageColors[static_cast<std::size_t>(Kind + 1)] : 0;
}

std::string HudRows(int PreviewStones, std::uint8_t Lang) {
    const int p = std::clamp(PreviewStones, kFirstPreview, kLastPreview);
    return "1012,2" + std::to_string(68 * p + 32) + ",3" + std::to_string(68 * p + 62) + ",4" +
           std::to_string(68 * p + 92) + (Lang == lgGerman ? ",5540,6570," : ",5550,6570,");
}

void TMainGame::UpdateHudTexts(std::uint8_t Mode) {
    const THudWords& w = Words();
    if (Mode == 1) {
        // A new round, or the end of a big hint: the next big hint is loaded afresh.
        ForgetBigHint();
        StartTexts(w);
    } else {
        FrameTexts(w);
    }
    MessageStep();
}
