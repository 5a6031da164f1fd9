// The message panel's layout file: where the panel and the coach figure stand on the screen,
// which rectangles of the panel picture they are, and where the message lines go for each pose.
#include "u_MainGame_hud.h"

#include "u_MainGame.h"

#include "u_Encrypt.h"

#include "vcl/Exceptions.h"
#include "vcl/Numbers.h"
#include "vcl/Paths.h"

#include <limits>

namespace {

// Reads the listed lines in turn, each a number within a range; the first failure is kept.
class TLayoutLines {
public:
    // The list is held by reference and must outlive the reader.
    explicit TLayoutLines(const vcl::TStringList& lines) : lines_(lines) {}

    // After the first failure every further call returns 0 without reading, so a caller can read
    // all its fields in a row and check Why once at the end. The line index must exist in the
    // list; it is not checked here.
    std::int64_t Value(int line, std::int64_t low, std::int64_t high) {
        if (!why_.empty())
            return 0;
        const auto v = vcl::TryStrToInt(lines_[line]);
        if (!v || *v < low || *v > high)
            why_ = "line " + std::to_string(line) + " \"" + lines_[line] + "\" is no number within " +
                   std::to_string(low) + ".." + std::to_string(high);
        return v && why_.empty() ? *v : 0;
    }
    // The range is that of the target type, so the narrowing cast cannot change an accepted value;
    // Signed works the same way for offsets that may be negative.
    std::uint16_t Unsigned(int line) {
        return static_cast<std::uint16_t>(Value(line, 0, std::numeric_limits<std::uint16_t>::max()));
    }
    std::int16_t Signed(int line) {
        return static_cast<std::int16_t>(
            Value(line, std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()));
    }
    // Four consecutive lines give left, top, right and bottom. Their order relative to each other
    // is not checked.
    TPanelRect Rect(int first) {
        TPanelRect r;
        r.Left = Unsigned(first);
        r.Top = Unsigned(first + 1);
        r.Right = Unsigned(first + 2);
        r.Bottom = Unsigned(first + 3);
        return r;
    }
    // An empty text means that every value read so far was accepted.
    const std::string& Why() const { return why_; }

private:
    const vcl::TStringList& lines_;
    std::string why_;
};

} // namespace

// Layout is written only when all values are good. Line numbers count from 0 and the highest one
// read is 44, hence the 45 lines; extra lines are ignored, as are 0, 3, 20, 27, 31 and 40 between
// the groups.
bool ReadPanelLayout(const vcl::TStringList& Lines, TPanelLayout& Layout, std::string& Why) {
    if (Lines.Count() < kPanelLayoutLines) {
        Why = std::to_string(Lines.Count()) + " lines where there must be 45";
        return false;
    }
    TLayoutLines in(Lines);
    TPanelLayout l;
    l.PanelX = in.Unsigned(1);
    l.PanelY = in.Unsigned(2);
    for (int r = 0; r < 4; ++r)
        l.PanelRects[static_cast<std::size_t>(r)] = in.Rect(4 + 4 * r);
    for (int pose = 0; pose < 2; ++pose)
        for (int i = 0; i < 3; ++i)
            l.LineOffsetX[static_cast<std::size_t>(pose)][static_cast<std::size_t>(i)] = in.Signed(21 + 3 * pose + i);
    for (int i = 0; i < 3; ++i)
        l.LineY[static_cast<std::size_t>(i)] = in.Signed(28 + i);
    for (int pose = 0; pose < 2; ++pose) {
        l.FigureRects[static_cast<std::size_t>(pose)] = in.Rect(32 + 4 * pose);
        l.FigureX[static_cast<std::size_t>(pose)] = in.Unsigned(41 + 2 * pose);
        l.FigureY[static_cast<std::size_t>(pose)] = in.Unsigned(42 + 2 * pose);
    }
    if (!in.Why().empty()) {
        Why = in.Why();
        return false;
    }
    // Filling a local copy first matters because LoadPanelLayout passes the PanelLayout in use,
    // which a damaged file must not leave half replaced.
    Layout = l;
    return true;
}

// A missing, unreadable or damaged file is reported and not passed on as an error, so the caller
// carries on with the layout it had.
void TMainGame::LoadPanelLayout(const std::string& FileName) {
    if (!vcl::FileExists(FileName)) {
        ReportGameProblem("The panel layout \"" + FileName + "\" is missing; the panel keeps its layout.");
        return;
    }
    TEncrypt cipher;
    vcl::TStringList lines;
    try {
        cipher.LoadList(FileName, TEncrypt::kDecipher, lines, SettingsCipherKey, false, true);
    } catch (const vcl::Exception& e) {
        ReportGameProblem("The panel layout \"" + FileName + "\" cannot be read (" + e.what() + ").");
        return;
    }
    std::string why;
    if (!ReadPanelLayout(lines, PanelLayout, why))
        ReportGameProblem("The panel layout \"" + FileName + "\" is damaged (" + why + "); the panel keeps its layout.");
}
