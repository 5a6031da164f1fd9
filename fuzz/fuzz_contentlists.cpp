// The readers of the exit-picture list and the cursor list over any text: what they hand out
// stays within what the exit sequence and the cursor can show, and a refused cursor list hands
// out nothing.
#include "u_Menu.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vcl::TStringList lines;
    lines.SetText(data, size);
    if (CountedLines(lines) < 0 || CountedLines(lines) > lines.Count())
        __builtin_trap();

    TExitPictureSettings exit;
    ReadExitPictureSettings(lines, exit);
    if (exit.Count > 3)
        __builtin_trap();  // only three exit pictures have a transition

    TCursorSettings cursor;
    cursor.HotSpotX = 7;
    cursor.HotSpotY = -7;
    cursor.Color = 0x01020304;
    if (!ReadCursorSettings(lines, cursor) &&
        (cursor.HotSpotX != 7 || cursor.HotSpotY != -7 || cursor.Color != 0x01020304))
        __builtin_trap();
    return 0;
}
