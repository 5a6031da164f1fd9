// Big hints: four lines of text in the player's language with a picture, shown over the scene
// before a level is played until a mouse button takes them away. The set's own hint wins over
// the shared one in INFOS; the picture lies in the folder the text came from.
#include "u_MainGame_hud.h"

#include "u_MainGame.h"
#include "u_MainGame_round.h"

#include "qd_engine.h"
#include "u_Cursor.h"
#include "u_Encrypt.h"
#include "u_surface.h"
#include "u_texture.h"

#include "vcl/Exceptions.h"
#include "vcl/Numbers.h"
#include "vcl/Paths.h"

namespace {

constexpr int kHintSpacing = -4;
// Where the picture stands, in design units.
constexpr int kPictureX = 250, kPictureY = 100, kPictureWidth = 300, kPictureHeight = 350;
constexpr D3DCOLOR kOpaqueWhite = 0xFFFFFFFFu;

// The hint whose files are loaded: LoadBigHint runs in every frame of the big hint, and reads
// the files only in the first.
int LoadedHint = 0;

std::int32_t Scaled(int v, float scale) {
    return static_cast<std::int32_t>(vcl::Round(static_cast<double>(v) * static_cast<double>(scale)));
}

std::string SetName() { return LevelSetList.Get(CurrentLevelSet); }

} // namespace

std::string BigHintTextFile(int Number, std::string& Folder) {
    const std::string name = std::to_string(Number) + ".TXT";
    const std::string set = SetName();
    if (!set.empty()) {
        const std::string own = "LEVELS\\" + set + "\\BIGHINTS\\";
        if (vcl::FileExists(own + name)) {
            Folder = own;
            return own + name;
        }
    }
    const std::string shared = "INFOS\\BIGHINTS\\";
    if (vcl::FileExists(shared + name)) {
        Folder = shared;
        return shared + name;
    }
    Folder.clear();
    return std::string();
}

std::string BigHintPictureFile(const std::string& Folder, int Number, std::uint8_t Lang) {
    const std::string own = Folder + std::to_string(Number) + "-" + std::to_string(Lang) + ".K7G";
    if (vcl::FileExists(own))
        return own;
    const std::string shared = Folder + std::to_string(Number) + ".K7G";
    return vcl::FileExists(shared) ? shared : std::string();
}

void ForgetBigHint() {
    LoadedHint = 0;
    BigHintTexture.ReleaseTexture();
}

void TMainGame::LoadBigHint() {
    if (BigHintNumber <= 0 || LoadedHint == BigHintNumber)
        return;
    std::string folder;
    const std::string textFile = BigHintTextFile(BigHintNumber, folder);
    if (textFile.empty()) {
        BigHintNumber = -1;
        return;
    }
    vcl::TStringList lines;
    try {
        TEncrypt cipher;
        cipher.LoadList(textFile, TEncrypt::kDecipher, lines, SettingsCipherKey, false, true);
    } catch (const vcl::Exception& e) {
        ReportGameProblem("The big hint \"" + textFile + "\" cannot be read (" + e.what() + "); the level starts without it.");
        BigHintNumber = -1;
        return;
    }
    IgnoreButtons = true;

    BigHintTexture.ReleaseTexture();
    const std::string picture = BigHintPictureFile(folder, BigHintNumber, Language);
    if (!picture.empty()) {
        try {
            LoadTexture(picture, 0, 1, BigHintTexture, TEncrypt::kDecipher, FileCipherKey, false, true);
        } catch (const vcl::Exception& e) {
            ReportGameProblem("The big hint's picture cannot be loaded (" + std::string(e.what()) + "); its text shows alone.");
        }
    }

    // A text with fewer lines than the language needs shows the missing ones empty.
    for (int i = 1; i <= kBigHintLines; ++i) {
        TLine& line = MenuItems[static_cast<std::size_t>(i)];
        const int n = i - 1 + kBigHintLines * Language;
        line.Text = n < lines.Count() ? lines[n] : std::string();
        line.OffsetX = 0;
        line.LetterSpacing = kHintSpacing;
    }
    ItemCount = kBigHintItems;
    AppServices.LayoutItem("1-20,2-20,3-20,4-20,", "1348,2365,3382,4420,", "013-A0000,023-A0000,033-A0000,043-A0000,");
    LoadedHint = BigHintNumber;
}

void TMainGame::DrawBigHint() {
    TQDSpriteEngine* sprites = Engine ? Engine->Sprites : nullptr;
    if (sprites && BigHintTexture.Texture)
        sprites->DrawSpriteSized(Scaled(kPictureX, ScaleX), Scaled(kPictureY, ScaleY),
                                 static_cast<float>(Scaled(kPictureWidth, ScaleX)),
                                 static_cast<float>(Scaled(kPictureHeight, ScaleY)), BigHintTexture, false,
                                 kOpaqueWhite);
    PlayServices.DrawItemTexts();
    if (Cursor)
        Cursor->Draw(MouseState.HotSpotX, MouseState.HotSpotY, ScaleX, MouseState.CursorColor);
}
