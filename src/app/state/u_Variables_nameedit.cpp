// The engine's keyboard callbacks: the player-name editor of the level-and-player page.
#include "u_Variables.h"

#include "vcl/Numbers.h"

namespace {

// Counted in bytes. The umlauts are appended as single Windows-1252 bytes, so this is also 15
// letters.
constexpr std::size_t kMaxNameLength = 15;
constexpr int kPlayerItem = 11;

std::string PlayerPrefix() {
    return Language == lgGerman ? "SPIELER: " : "PLAYER: ";
}

} // namespace

void GameKeyUp(WORD, std::uint8_t) {}

void GameKeyDown(WORD key, std::uint8_t) {
    if (CurrentPage != pgLevelAndPlayer || !NameEntryActive)
        return;
    TLine& item = MenuItems[kPlayerItem];
    auto append = [&](char c) {
        // A full name drops further characters and leaves the shown text as it is.
        if (PlayerName.size() < kMaxNameLength) {
            PlayerName += c;
            item.Text = PlayerPrefix() + PlayerName + "_";
        }
    };

    if (key == VK_BACK) {
        if (!PlayerName.empty()) {
            PlayerName.pop_back();
            item.Text = PlayerPrefix() + PlayerName + "_";
        }
    } else if (key == VK_RETURN) {
        // Return on an empty name does nothing, so the editor stays open until something is typed
        // or Escape is pressed.
        if (!PlayerName.empty()) {
            // A name of spaces alone trims to nothing and gives way to the saved one.
            if (vcl::Trim(PlayerName).empty())
                PlayerName = SavedPlayerName;
            item.Text = PlayerPrefix() + vcl::Trim(PlayerName);
            NameEntryActive = false;
            SavedPlayerName = PlayerName;
        }
    } else if (key == VK_ESCAPE) {
        // Escape gives the old name back and shows it at once; the page stays.
        PlayerName = SavedPlayerName;
        NameEntryActive = false;
        NameEntryEscaped = true;
        item.Text = PlayerPrefix() + PlayerName;
    } else if (key == VK_SPACE || (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) {
        // For these keys the key code equals the character code, so the cast is enough and letters
        // come out as capitals.
        append(static_cast<char>(key));
    } else if (key == VK_OEM_1) {
        append('\xDC');  // Ü
    } else if (key == VK_OEM_3) {
        append('\xD6');  // Ö
    } else if (key == VK_OEM_7) {
        append('\xC4');  // Ä
    }

    // Runs for every key that passes the guard at the top, also after Return or Escape has closed
    // the editor.
    AppServices.LayoutItem("11-11,", LevelSetList.Count() <= 1 ? "11480," : "11520,", "111-A0104,");
}
