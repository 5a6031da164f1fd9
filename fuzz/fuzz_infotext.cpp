// The information pages over any text file: the credits are built on their own page and on the
// manual's, text page after text page, without an error escaping, and what the pages hand the
// drawing stays in its ranges (slots laid out, colours that are colours, buttons that are
// buttons or hidden).
#include "FuzzFolder.h"

#include "u_Menu.h"
#include "u_MenuText.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    UseFuzzFolder("infotext");
    static bool folders = vcl::CreateDir("INFOS");
    (void)folders;
    WriteFuzzFile("infotext", "INFOS/CREDITS.TXT", data, size);
    static TMenu menu;
    static TMenuText pages;
    Menu = &menu;
    InfoKind = pgCredits;
    for (std::uint8_t page : {pgCredits, pgManual})
        for (std::uint8_t sub = 0; sub < 3; ++sub) {
            CurrentPage = page;
            InfoSubPage = sub;
            pages.BuildPage(false);
            for (int i = 1; i <= 25; ++i) {
                const TLine& l = MenuItems[static_cast<std::size_t>(i)];
                if (l.FixedColor < -1 || l.FixedColor > 0xFFFFFF || l.Font > 3 || l.Kind > 5 ||
                    l.TextLength > static_cast<std::int32_t>(l.Text.size()))
                    __builtin_trap();
            }
            for (int i : {3, 4}) {
                const TLine& b = MenuItems[static_cast<std::size_t>(i)];
                if (b.Kind != ikActive && b.Kind != ikInactive)
                    __builtin_trap();
            }
        }
    return 0;
}
