// What the page units share: the text of the current language, writing an item's text and
// look, the current level set's name, the content lists, the level preview and the information
// pages' frame and text.
#pragma once

#include "u_MenuText.h"
#include "u_Menu.h"

#include "vcl/StringList.h"

#include <cstdint>
#include <string>

namespace menutext_detail {

// Shown on the main page and the program information, in every language.
constexpr const char* kVersionText = "VERSION 1.09";

// The hint layout every hint uses: three centred lines in font 2.
constexpr const char* kHintLayout = "1-2,2-2,3-2,";

// A rectangle in design units: left, right, top, bottom (all inclusive).
struct TDesignBox {
    std::int32_t X1, X2, Y1, Y2;
};

// The English or the German text by Language; any other language has no texts of its own.
std::string Say(const char* English, const char* German);

// The slot of item 1..25 (the pages name only those).
TLine& Item(int Number);

// Text, x offset and letter spacing of an item, written before its placement.
void SetText(int Number, const std::string& Text, std::int32_t OffsetX = 0, std::int32_t LetterSpacing = 0);

// The second hover rectangle of an item, from design units to pixels.
void SetHitBox(int Number, const TDesignBox& Box);

// An item in the inactive look: drawn, but it neither reacts nor has an action.
void MakeInactive(int Number);

// The four parsers in the order every page applies them (an empty string names nothing).
void Lay(const std::string& Placement, const std::string& Rows, const std::string& Behavior,
         const std::string& Wraps = "");

// The name of the current level set as shown (the bitmap font has capitals only), empty when
// there is no such set.
std::string CurrentSetName();
// The name of the current set as the folder spells it, for paths.
std::string CurrentSetFolder();

// A content list read anew; false (List empty) when the file is missing or cannot be read.
bool ReadList(const std::string& FileName, vcl::TStringList& List);

// The level preview into PreviewTexture and its small frame; with LargeFrame also the large one.
void LoadPreviewPictures(bool LargeFrame);

// The background of an information page after the page's own names: the first of the text
// page's pictures that exists under "GRAPHICS\", else "DEFAULT.K7G".
std::string InformationBackground();

// Step 3 of a page build: the items of page CurrentPage.
void FillPage(TMenuText& Text);

// Pages 10 to 13: the buttons of the text shown (InfoKind) and the lines of its current text page.
void BuildInformationPage(TMenuText& Text);
// The lines of the current text page of InfoKind's text into items 5 on (FormatSetting 101).
void LayInformationText();

} // namespace menutext_detail
