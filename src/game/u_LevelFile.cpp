// The level file reader: every line the layout reaches is checked for its type and range before
// any value is used, so a damaged file is refused as a whole.
#include "u_LevelFile.h"

#include "vcl/Numbers.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>

namespace {

constexpr std::size_t kMaxText = 255;
constexpr std::int32_t kInt32Low = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kInt32High = std::numeric_limits<std::int32_t>::max();

// Reads typed lines by number. The first fault is kept; after it every read answers a neutral
// value, so the caller checks Ok() only where a later line number depends on a value.
class LineReader {
public:
    explicit LineReader(const vcl::TStringList& lines) : lines_(lines) {}

    // An empty reason doubles as the state without a fault, so the text given to FailFile must not
    // be empty.
    bool Ok() const { return why_.empty(); }
    const std::string& Why() const { return why_; }

    bool Has(std::int64_t index) const { return index >= 0 && index < lines_.Count(); }

    // The gate for the typed reads below: once a fault is kept it returns null even for lines that
    // exist, and a line past the end becomes a fault itself. Indices count from 0, so a file of 30
    // lines ends at index 29. The pointer refers into the list and is not a copy.
    const std::string* Raw(std::int64_t index) {
        if (!Ok())
            return nullptr;
        if (!Has(index)) {
            Fail(index, "the file ends before this line");
            return nullptr;
        }
        return &lines_[static_cast<int>(index)];
    }

    // Both bounds are inclusive. The neutral answer is 0 when the range spans it and low
    // otherwise, so it stays inside the range: -128 to 127 and 0 to 255 both give 0. Callers can
    // therefore narrow the result without checking for a fault first.
    std::int32_t Int(std::int64_t index, std::int32_t low, std::int32_t high) {
        const std::string* line = Raw(index);
        if (!line)
            return low < 0 && high > 0 ? 0 : low;
        const auto v = vcl::TryStrToInt(*line);
        if (!v || *v < low || *v > high) {
            Fail(index, "\"" + Shown(*line) + "\" is not a whole number from " + std::to_string(low) + " to " +
                            std::to_string(high));
            return low < 0 && high > 0 ? 0 : low;
        }
        return *v;
    }

    float Number(std::int64_t index) {
        const std::string* line = Raw(index);
        if (!line)
            return 0.0f;
        const auto v = vcl::TryStrToFloat(*line);
        // A value a 32-bit float cannot hold would carry infinity into the physics and the camera.
        if (!v || !std::isfinite(static_cast<float>(*v))) {
            Fail(index, "\"" + Shown(*line) + "\" is not a number");
            return 0.0f;
        }
        return static_cast<float>(*v);
    }

    // Unlike in Bool below, text that does not parse is a fault here and refuses the file.
    bool StrictBool(std::int64_t index) {
        const std::string* line = Raw(index);
        if (!line)
            return false;
        const auto v = vcl::TryStrToBool(*line);
        if (!v) {
            Fail(index, "\"" + Shown(*line) + "\" is not a Boolean");
            return false;
        }
        return *v;
    }

    // Text that does not parse quietly gives the fallback, but a line past the end of the file is
    // still a fault, because Raw records it.
    bool Bool(std::int64_t index, bool fallback) {
        const std::string* line = Raw(index);
        if (!line)
            return fallback;
        return vcl::TryStrToBool(*line).value_or(fallback);
    }

    // Text over the limit is cut to its first 255 characters rather than refused.
    std::string Text(std::int64_t index) {
        const std::string* line = Raw(index);
        if (!line)
            return std::string();
        return line->size() > kMaxText ? line->substr(0, kMaxText) : *line;
    }

    // The index in the message counts from 0, so it is one less than the line number a text editor
    // shows.
    void Fail(std::int64_t index, const std::string& what) {
        if (Ok())
            why_ = "line " + std::to_string(index) + ": " + what;
    }
    void FailFile(const std::string& what) {
        if (Ok())
            why_ = what;
    }

private:
    static std::string Shown(const std::string& line) { return line.size() > 40 ? line.substr(0, 40) + "..." : line; }

    // Borrowed, not copied: the caller's list must outlive the reader.
    const vcl::TStringList& lines_;
    std::string why_;
};

// Plain narrowing without a check of its own; the callers pass values that already fit the target
// range.
std::uint8_t Byte(std::int32_t v) { return static_cast<std::uint8_t>(v); }
std::int8_t SignedByte(std::int32_t v) { return static_cast<std::int8_t>(v); }

TRGBBytes Colour(LineReader& in, std::int64_t first) {
    TRGBBytes c;
    c.R = Byte(in.Int(first, 0, 255));
    c.G = Byte(in.Int(first + 1, 0, 255));
    c.B = Byte(in.Int(first + 2, 0, 255));
    return c;
}

// Separate statements fix the reading order, so of several bad lines the first is reported; as
// constructor arguments they could be evaluated in another order.
D3DXVECTOR3 Vector(LineReader& in, std::int64_t first) {
    const float x = in.Number(first);
    const float y = in.Number(first + 1);
    const float z = in.Number(first + 2);
    return D3DXVECTOR3(x, y, z);
}

// An empty line selects the set name XX, so the names that pass through here are not empty.
std::string SetName(LineReader& in, std::int64_t index) {
    std::string name = in.Text(index);
    return name.empty() ? std::string("XX") : name;
}

// Fields of an add-on line: the text before each ";" (at most five), integers then a Boolean.
TAddOnLine ParseAddOnLine(LineReader& in, std::int64_t index) {
    TAddOnLine out;
    const std::string* line = in.Raw(index);
    if (!line)
        return out;
    // Text counts as a field once a semicolon closes it: "10;20;30" fills two timings and leaves
    // the 30 unread, and a line without a semicolon gives FieldCount 0 without a fault. Fields
    // that are not reached keep 0 or false.
    std::size_t start = 0;
    while (out.FieldCount < 5) {
        const std::size_t end = line->find(';', start);
        if (end == std::string::npos)
            break;
        const std::string field = line->substr(start, end - start);
        if (out.FieldCount < 4) {
            const auto v = vcl::TryStrToInt(field);
            if (!v) {
                in.Fail(index, "add-on field " + std::to_string(out.FieldCount + 1) + " is not a whole number");
                return out;
            }
            out.Timing[static_cast<std::size_t>(out.FieldCount)] = *v;
        } else {
            const auto v = vcl::TryStrToBool(field);
            if (!v) {
                in.Fail(index, "add-on field 5 is not a Boolean");
                return out;
            }
            out.CastsShadow = *v;
        }
        ++out.FieldCount;
        start = end + 1;
    }
    return out;
}

// In order mode a level hands out one stone more than its best tower holds: the marked entry P
// is repeated k times after itself, the entries after it move up (those past 255 are dropped).
void GrowOrderSequence(TLevelFile& level, int marked, std::uint8_t recordStones) {
    // Nothing grows without a sequence, without a marked entry, or while the record has fewer
    // stones than the sequence, which is then already longer than the tower.
    const int c = level.SequenceLength;
    if (c == 0 || marked == 0 || recordStones < c)
        return;
    // k brings the length to recordStones + 1. With c = 5, marked = 2 and a record of 6 stones, k
    // is 2: the entries A B C D E become A B B B C D E, seven in all.
    const int k = recordStones - c + 1;
    std::array<std::uint8_t, kMaxSequence + 1> grown = level.Sequence;
    for (int i = marked + 1; i <= kMaxSequence; ++i)
        grown[static_cast<std::size_t>(i)] = 0;
    // Both copy loops read the old sequence and write the new one, so no entry is overwritten
    // before it has moved.
    for (int i = marked + 1; i + k <= kMaxSequence && i <= c; ++i)
        grown[static_cast<std::size_t>(i + k)] = level.Sequence[static_cast<std::size_t>(i)];
    for (int i = marked + 1; i <= marked + k && i <= kMaxSequence; ++i)
        grown[static_cast<std::size_t>(i)] = level.Sequence[static_cast<std::size_t>(marked)];
    level.Sequence = grown;
    // A record of 255 stones asks for 256 entries, which a byte would turn into 0; the cap keeps
    // the length within the table.
    level.SequenceLength = static_cast<std::uint8_t>(std::min(c + k, kMaxSequence));
}

} // namespace

TLevelLayout TLevelLayout::For(std::int64_t N, std::int64_t M, std::int64_t C, std::int64_t c1, std::int64_t c2,
                               std::int64_t c3, std::int64_t G) {
    TLevelLayout l;
    // For N = 2 and M = 3, LA is 22 + 8 + 3 = 33, LB 33 + 23 + 6 = 62, LC 62 + 30 + 2 = 94 and LD
    // 94 + 27 = 121. LA to LD do not depend on the later counts, so they are right even while
    // those are passed as 0. The sums must agree with the offsets used in ReadLevelFile: a block
    // that gets longer shifts the blocks after it.
    l.LA = 22 + 4 * N + M;
    l.LB = l.LA + 23 + 3 * N;
    l.LC = l.LB + 30 + N;
    l.LD = l.LC + 27;
    l.LQ = l.LD + C + 10 + c1 + c2 + c3;
    l.LR = l.LQ + 15 + G;
    l.LS = l.LR + 25;
    return l;
}

// Fills a local record and moves it to Level at the very end, so an early return leaves Level as
// it was. The counts n, m, c, c1, c2, c3 and g decide where later lines stand, so the reader stops
// at a fault before it uses one of them as an offset. Other faults are carried along with neutral
// values to the next such check. Why is written on failure alone.
bool ReadLevelFile(const vcl::TStringList& Lines, const TLevelReadContext& Context, TLevelFile& Level,
                   std::string& Why) {
    LineReader in(Lines);
    TLevelFile f;

    // Head and kinds.
    f.LevelTitle = in.Text(1 + static_cast<std::int64_t>(Context.Language));
    for (int i = 0; i < 12; ++i)
        f.MaterialValues[static_cast<std::size_t>(i)] = in.Number(4 + i);
    // The line may hold any byte value, but the kind tables have kMaxKinds + 1 slots with slot 0
    // unused. The tighter check must therefore come before the loop that writes to them.
    const std::int32_t n = in.Int(17, 0, 255);
    if (in.Ok() && n > kMaxKinds)
        in.Fail(17, "more than 15 stone kinds");
    if (in.Ok() && n == 0)
        in.Fail(17, "a level needs at least one stone kind");
    if (!in.Ok()) {
        Why = in.Why();
        return false;
    }
    f.KindCount = Byte(n);
    for (int i = 1; i <= n; ++i) {
        f.KindShapes[i] = Byte(in.Int(17 + i, 0, 255));
        f.KindMasses[i] = in.Number(18 + n + i);
        f.KindPoints[i] = SignedByte(in.Int(19 + 2 * n + i, -128, 127));
        f.KindTiltBonus[i] = SignedByte(in.Int(19 + 3 * n + i, -128, 127));
    }
    const std::int32_t m = in.Int(20 + 4 * n, 0, 65535);
    if (!in.Ok()) {
        Why = in.Why();
        return false;
    }
    for (int i = 1; i <= n; ++i) {
        const int s = f.KindShapes[i];
        // The shape picks its line in the per-shape block; outside it the value would come from
        // the next block's lines.
        if (s < 1 || s > m) {
            in.Fail(17 + i, "stone shape " + std::to_string(s) + " has no line in the " + std::to_string(m) +
                                " per-shape lines");
            break;
        }
        f.KindSymmetry[i] = Byte(in.Int(20 + 4 * n + s, 0, 255));
    }

    // Block LA.
    TLevelLayout at = TLevelLayout::For(n, m, 0, 0, 0, 0, 0);
    // The zeros passed above are counts not read yet, so just LA to LD may be taken from this
    // layout.
    const std::int64_t LA = at.LA;
    f.GroundSetName = SetName(in, LA);
    f.AddOnSetName = SetName(in, LA + 1);
    f.LevelTextureSet = SetName(in, LA + 2);
    f.SoundSetName = SetName(in, LA + 3);
    f.LevelMusicName = in.Text(LA + 4);
    f.SkyBoxSpinSpeeds = Vector(in, LA + 5);
    f.SkyBoxAngles = Vector(in, LA + 8);
    f.LevelGravity = in.Number(LA + 12);
    f.WobbleAmplitude = in.Number(LA + 14);
    f.WobbleSpeedX = in.Int(LA + 15, kInt32Low, kInt32High);
    f.WobbleSpeedY = in.Int(LA + 16, kInt32Low, kInt32High);
    f.LevelColor = Colour(in, LA + 18);
    for (int i = 1; i <= n; ++i)
        f.KindColors[i] = Colour(in, LA + 22 + 3 * (i - 1));

    // Block LB.
    const std::int64_t LB = at.LB;
    f.StabilityThreshold = in.Number(LB);
    // The height goal and the height limit below are stored 0.48 lower than the file gives them:
    // 12 becomes 11.52.
    f.HeightGoal = in.Number(LB + 2) - 0.48f;
    f.LeftGoal = in.Number(LB + 3);
    f.RightGoal = in.Number(LB + 4);
    f.HeightLimit = in.Number(LB + 5) - 0.48f;
    f.LeftLimit = in.Number(LB + 6);
    f.RightLimit = in.Number(LB + 7);
    (void)in.Int(LB + 9, 0, 255);
    f.SecondLight = Vector(in, LB + 11);
    // The distance from the vertical axis, without the height: x = 3 and z = 4 give 5 whatever y
    // is.
    f.SecondLightRadius = std::sqrt(f.SecondLight.x * f.SecondLight.x + f.SecondLight.z * f.SecondLight.z);
    f.SecondLightSpeed = in.Number(LB + 14);
    f.StoneShine = in.Bool(LB + 15, false);
    f.ReflectionSize = Byte(in.Int(LB + 16, 0, 255));
    f.ReflectionBlend = in.Number(LB + 17);
    // One character per reflected part, on when it is '1' and off for anything else: "1010"
    // reflects the sky box and the add-ons. Characters after the fourth are ignored.
    if (const std::string* r = in.Raw(LB + 18)) {
        if (r->size() < 4) {
            in.Fail(LB + 18, "the reflection line needs four characters");
        } else {
            f.ReflectSkyBox = (*r)[0] == '1';
            f.ReflectGround = (*r)[1] == '1';
            f.ReflectAddOns = (*r)[2] == '1';
            f.ReflectSocket = (*r)[3] == '1';
            f.ReflectionOn = f.ReflectSkyBox || f.ReflectGround || f.ReflectAddOns || f.ReflectSocket;
        }
    }
    f.CalmThreshold = in.Number(LB + 20);
    f.NextStoneDelay = static_cast<std::int16_t>(in.Int(LB + 21, -32768, 32767));
    f.MeshLetters = in.Text(LB + 22);
    if (in.Ok() && f.MeshLetters.size() < 2)
        in.Fail(LB + 22, "the mesh letters need two letters");
    const std::int32_t stones = in.Int(LB + 23, -32768, 32767);
    // A count of 0 stands for 250 stones; a negative count is stored as it is.
    f.StoneCount = static_cast<std::int16_t>(stones == 0 ? 250 : stones);
    f.OrderMode = in.Bool(LB + 25, false);
    f.ReflectionEyeZ = in.Number(LB + 26);
    // The flag is stored inverted: a true line in the file gives false here.
    f.RandomFailureMessage = !in.StrictBool(LB + 27);
    for (int i = 1; i <= n; ++i)
        f.PreviewAngles[i] = SignedByte(in.Int(LB + 28 + i, -128, 127));

    // Block LC.
    const std::int64_t LC = at.LC;
    f.SocketMass = in.Number(LC);
    const std::int32_t picture = in.Int(LC + 1, 0, 255);
    // 0 names the level's own picture; a tutorial level (below 0) has none and keeps 0.
    f.LevelPictureNumber = Byte(picture != 0 ? picture : (Context.Level >= 0 && Context.Level <= 255 ? Context.Level : 0));
    f.ShadowAlpha = Byte(in.Int(LC + 2, 0, 255));
    // Scales 0..255 to 0..1, so an alpha of 51 gives 0.2.
    f.ShadowAlphaFactor = f.ShadowAlpha / 255.0f;
    f.FogStart = in.Number(LC + 4);
    f.FogEnd = in.Number(LC + 5);
    // Read as a signed number that may not be negative, so the top bit of the colour is always
    // clear.
    f.FogColor = static_cast<D3DCOLOR>(in.Int(LC + 6, 0, kInt32High));
    // Everything but an exact "0" turns the sky box on, an empty line included.
    if (const std::string* sky = in.Raw(LC + 7))
        f.SkyBoxOn = *sky != "0";
    f.SkyPictureName = in.Text(LC + 8);
    f.SkyPictureOn = !f.SkyPictureName.empty();
    // Unreadable text leaves swapping allowed; the other lenient flags, StoneShine and OrderMode,
    // fall back to false.
    f.StoneSwapAllowed = in.Bool(LC + 10, true);
    f.CountdownDistance = static_cast<float>(in.Int(LC + 11, kInt32Low, kInt32High));
    f.StartPoints = static_cast<std::int16_t>(in.Int(LC + 12, -32768, 32767));
    const D3DXVECTOR3 base = Vector(in, LC + 14);
    const D3DXVECTOR3 direction = Vector(in, LC + 17);
    const D3DXVECTOR3 diffuse = Vector(in, LC + 20);
    const D3DXVECTOR3 ambient = Vector(in, LC + 23);
    f.SceneLight.BaseDirection = D3DVECTOR{base.x, base.y, base.z};
    f.SceneLight.Direction = D3DVECTOR{direction.x, direction.y, direction.z};
    f.SceneLight.Diffuse = D3DCOLORVALUE{diffuse.x, diffuse.y, diffuse.z, 0.0f};
    f.SceneLight.Ambient = D3DCOLORVALUE{ambient.x, ambient.y, ambient.z, 0.0f};

    // Block LD: the fixed sequence, the comic look and the message blocks.
    const std::int64_t LD = at.LD;
    const std::int32_t c = in.Int(LD, 0, 255);
    if (!in.Ok()) {
        Why = in.Why();
        return false;
    }
    int marked = 0;
    for (int i = 1; i <= c; ++i) {
        const std::int32_t v = in.Int(LD + i, -127, 127);
        if (!in.Ok())
            break;
        // Every table of the level is indexed by kind; a kind the level does not define has no
        // shape, model or body.
        if (std::abs(v) < 1 || std::abs(v) > n) {
            in.Fail(LD + i, "kind " + std::to_string(std::abs(v)) + " is not one of the level's " +
                                std::to_string(n) + " kinds");
            break;
        }
        f.Sequence[static_cast<std::size_t>(i)] = Byte(std::abs(v));
        if (v < 0)
            marked = i;
    }
    f.SequenceLength = Byte(c);
    f.ComicLook = in.StrictBool(LD + c + 2);
    const std::int32_t c1 = in.Int(LD + c + 4, 0, 255);
    if (!in.Ok()) {
        Why = in.Why();
        return false;
    }
    for (int i = 1; i <= c1; ++i)
        f.Messages.Add(in.Text(LD + c + 4 + i));
    const std::int32_t c2 = in.Int(LD + c + 6 + c1, 0, 255);
    if (!in.Ok()) {
        Why = in.Why();
        return false;
    }
    for (int i = 1; i <= c2; ++i)
        f.Messages.Add(in.Text(LD + c + 6 + c1 + i));
    const std::int32_t c3 = in.Int(LD + c + 8 + c1 + c2, 0, 255);
    if (!in.Ok()) {
        Why = in.Why();
        return false;
    }
    for (int i = 1; i <= c3; ++i)
        f.Messages.Add(in.Text(LD + c + 8 + c1 + c2 + i));
    // The three message blocks share one list, and these sizes tell them apart: with 2, 3 and 1
    // the second block starts at entry 2 and the third at entry 5, counted from 0.
    f.BlockSizes = {Byte(c1), Byte(c2), Byte(c3)};
    if (f.OrderMode)
        GrowOrderSequence(f, marked, Context.RecordStones);

    // Block LQ: colours, camera orientation, mouse and add-on lines.
    at = TLevelLayout::For(n, m, c, c1, c2, c3, 0);
    // The layout is built from c, the count in the file, and not from f.SequenceLength, which may
    // have grown: a sequence of 5 grown to 7 still fills five lines.
    const std::int64_t LQ = at.LQ;
    f.OutlineColor = Colour(in, LQ);
    // Lines LQ + 3 to LQ + 6 fill slots 1 to 4; slot 0 stays 0.
    for (int i = 1; i <= 4; ++i)
        f.MessageColors[static_cast<std::size_t>(i)] = in.Int(LQ + 2 + i, kInt32Low, kInt32High);
    (void)in.StrictBool(LQ + 8);
    f.UpsideDown = in.StrictBool(LQ + 9);
    f.MouseFactorX = SignedByte(in.Int(LQ + 10, -128, 127));
    f.MouseFactorY = SignedByte(in.Int(LQ + 11, -128, 127));
    const std::int32_t g = in.Int(LQ + 13, 0, kInt32High);
    if (!in.Ok()) {
        Why = in.Why();
        return false;
    }
    at = TLevelLayout::For(n, m, c, c1, c2, c3, g);
    // g may be as large as a 32-bit integer allows, so the sums are made in 64 bits and compared
    // with the real line count before LR and LS are used. After this check the remaining reads lie
    // inside the file; surplus lines at its end are accepted.
    if (at.LineCount() > Lines.Count()) {
        in.FailFile("the file has " + std::to_string(Lines.Count()) + " lines; its counts need " +
                    std::to_string(at.LineCount()));
        Why = in.Why();
        return false;
    }
    // At most three add-on lines are parsed, yet all g of them count in LR: with g = 5 the last
    // two are stepped over.
    for (int j = 1; j <= std::min<std::int32_t>(g, 3); ++j)
        f.AddOnLines[static_cast<std::size_t>(j)] = ParseAddOnLine(in, LQ + 13 + j);

    // Block LR: record tower and tangram options.
    const std::int64_t LR = at.LR;
    f.RecordOffset.x = SignedByte(in.Int(LR, -128, 127));
    f.RecordOffset.y = SignedByte(in.Int(LR + 1, -128, 127));
    f.RecordOffset.z = SignedByte(in.Int(LR + 2, -128, 127));
    f.NoRepeat = in.StrictBool(LR + 3);
    f.StonesToUse = Byte(in.Int(LR + 4, 0, 255));
    f.TargetTextureName = in.Text(LR + 6);
    // A negative component is accepted and loses its sign: -200 is stored as 200, and the range
    // keeps the result within a byte.
    f.GridCellColor.R = Byte(std::abs(in.Int(LR + 7, -255, 255)));
    f.GridCellColor.G = Byte(std::abs(in.Int(LR + 8, -255, 255)));
    f.GridCellColor.B = Byte(std::abs(in.Int(LR + 9, -255, 255)));
    f.TargetTinted = in.StrictBool(LR + 10);
    f.SilhouetteAlways = in.StrictBool(LR + 11);
    f.TargetTextured = in.StrictBool(LR + 12);
    f.SilhouetteLight = in.StrictBool(LR + 13);
    f.StoneTextureName = in.Text(LR + 14);
    f.SideModelShown = in.StrictBool(LR + 15);
    f.TargetStonesShown = in.StrictBool(LR + 16);
    f.TargetLight = in.StrictBool(LR + 18);
    f.StrictTangram = in.StrictBool(LR + 19);
    f.RecordBaseAlways = in.StrictBool(LR + 20);
    f.CoverMarkInverted = in.StrictBool(LR + 21);
    f.MatchScale = static_cast<std::uint16_t>(in.Int(LR + 22, 0, 65535));
    f.GridCellAlpha = Byte(in.Int(LR + 23, 0, 255));

    // Block LS: shine, sky box, hints, socket, wobble, camera.
    const std::int64_t LS = at.LS;
    f.ShineTextureName = in.Text(LS);
    f.ShufflePercent = Byte(in.Int(LS + 1, 0, 255));
    f.GridZ = in.Number(LS + 2);
    f.PreviewCount = Byte(in.Int(LS + 3, 0, 255));
    // The heads-up lines stand below a column of 1..13 upcoming stones.
    if (in.Ok() && (f.PreviewCount < 1 || f.PreviewCount > 13))
        in.Fail(LS + 3, "the preview count must lie from 1 to 13");
    f.SkyBoxName = in.Text(LS + 4);
    // A level that has been solved shows no big hint; its hint line is not read at all then.
    f.BigHintNumber = Context.RecordPoints == 0 ? SignedByte(in.Int(LS + 5, -128, 127)) : 0;
    // Stored negated, so -5 in the file becomes 5. The range is the mirror image of a signed byte:
    // 128 turns into -128 and still fits.
    f.TutorialResumeStep = SignedByte(-in.Int(LS + 6, -127, 128));
    f.SocketName = in.Text(LS + 7);
    // The sixth and seventh lines are swapped: LS + 14 goes to slot 7 and LS + 15 to slot 6. Slots
    // count from 1, so slot 0 stays 0.
    static const int kWobbleOrder[8] = {1, 2, 3, 4, 5, 7, 6, 8};
    for (int i = 0; i < 8; ++i)
        f.WobbleValues[static_cast<std::size_t>(kWobbleOrder[i])] = in.Number(LS + 9 + i);
    f.WobbleStones = in.StrictBool(LS + 17);
    f.WobbleTargets = in.StrictBool(LS + 18);
    f.CameraDistance = in.Number(LS + 19);
    f.LookAtHeight = in.Number(LS + 20);
    f.ShinePulseSpeed = static_cast<std::uint16_t>(in.Int(LS + 21, 0, 65535));
    f.ShineStageOn = f.ShinePulseSpeed > 0;

    // Catches the faults gathered since the check after g, a bad preview count among them. It must
    // stay ahead of the move, or a record with neutral values in it would reach the caller.
    if (!in.Ok()) {
        Why = in.Why();
        return false;
    }
    Level = std::move(f);
    return true;
}

// The number is not padded, so level 7 gives the file name 7.LVL, and a negative level keeps its
// minus sign. The index test comes first because the list is read at that index.
std::string LevelFilePath(std::int16_t Level, const std::string& Extension) {
    if (CurrentLevelSet >= LevelSetList.Count())
        return std::string();
    return "LEVELS\\" + LevelSetList[CurrentLevelSet] + "\\" + std::to_string(Level) + Extension;
}
