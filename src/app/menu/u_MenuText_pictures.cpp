// The pictures of the pages: the background a page fades in, and the level preview with its
// frame on the main page and the level-and-player page.
#include "u_MenuText.h"
#include "u_MenuText_internal.h"
#include "u_Menu_internal.h"

#include "u_Effects.h"
#include "u_Encrypt.h"
#include "u_texture.h"

#include "vcl/Exceptions.h"
#include "vcl/Numbers.h"
#include "vcl/Paths.h"

#include <cstdio>

using namespace menutext_detail;

namespace {

const char* const kNoPreview = "LEVELS\\NA.K7G";
const char* const kSmallFrame = "GRAPHICS\\CORNER.K7P";
const char* const kLargeFrame = "GRAPHICS\\CORNER2.K7P";
const char* const kDefaultBackground = "DEFAULT.K7G";
// The plain page transition fades the current picture; it loads no picture.
const char* const kNoPicture = "X";

} // namespace

// A picture the pages need that is missing or unreadable leaves its record without a texture
// (nothing is drawn) instead of failing every build of the page.
void LoadMenuPicture(const std::string& FileName, TQDTexture* Texture) {
    if (!Texture)
        return;
    if (vcl::FileExists(FileName)) {
        try {
            if (SUCCEEDED(LoadTexture(FileName, 0, 1, *Texture, TEncrypt::kDecipher, FileCipherKey, false, true)))
                return;
        } catch (const vcl::Exception&) {
        }
    }
    std::fprintf(stderr, "CAIRNFALL: the picture %s cannot be shown.\n", FileName.c_str());
    Texture->ReleaseTexture();
}

namespace {

bool Exists(const std::string& Name) {
    return vcl::FileExists("GRAPHICS\\" + Name);
}

std::string PageBackground() {
    const std::string page = vcl::IntToStr(CurrentPage);
    const std::string own = "M-" + page + ".K7G";
    if (Exists(own))
        return own;
    const std::string inLanguage = "M-" + vcl::IntToStr(Language) + "-" + page + ".K7G";
    if (Exists(inLanguage))
        return inLanguage;
    if (CurrentPage >= pgProgramInfo && CurrentPage <= pgHallOfFame)
        return InformationBackground();
    return kDefaultBackground;
}

} // namespace

namespace menutext_detail {

void LoadPreviewPictures(bool LargeFrame) {
    const std::string number = vcl::IntToStr(LevelPictureNumber) + ".K7G";
    std::string preview = "LEVELS\\" + CurrentSetFolder() + "\\" + number;
    if (!vcl::FileExists(preview))
        preview = "LEVELS\\" + number;
    if (!vcl::FileExists(preview))
        preview = kNoPreview;
    LoadMenuPicture(preview, PreviewTexture);
    LoadMenuPicture(kSmallFrame, SmallOverlayTexture);
    if (LargeFrame)
        LoadMenuPicture(kLargeFrame, LargeOverlayTexture);
}

} // namespace menutext_detail

void TMenuText::ChooseBackground() {
    if (!ChangeBackground)
        return;
    if (EffectType == 0)
        menu_detail::StartBackgroundTransition(PageBackground(), PageTransition.BackgroundEffect,
                                              PageTransition.BackgroundDuration, 0);
    if (EffectType == 0 && PageTransition.PlainEffect != 0 && ClickedItemFont == 0)
        menu_detail::StartBackgroundTransition(kNoPicture, PageTransition.PlainEffect, PageTransition.PlainDuration, 0);
}
