/*
 * Shifts file bytes by the top byte of successive LCG states and wraps that in whole-file loading
 * and saving. A path and a base key give the file's key, the key seeds the stream, and the bytes
 * are changed in place in memory. The load and save methods share Transform, which ends in
 * ApplyKeyStream. No state is kept between calls, so the same path spelling and base key must be
 * used for writing and reading.
 */
#include "u_Encrypt.h"

#include "vcl/Exceptions.h"
#include "vcl/Paths.h"
#include "vcl/Random.h"

#include <cstring>
#include <limits>

// Shift puts lane k at bit 8 * k of a word and expects it to meet data[i + k]; that holds only
// when the lowest byte comes first in memory.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the cipher packs bytes little-endian");

// While a base key is 0, KeyFromName answers 0 and the loaders pass files through unchanged.
std::int32_t FileCipherKey = 0;
std::int32_t SettingsCipherKey = 0;
TEncrypt* Cipher = nullptr;

namespace {

constexpr std::uint32_t kA = vcl::kRandMultiplier;
constexpr int kLanes = 8;

// The generator advanced by kLanes steps at once: s' = kA8 * s + kC8.
constexpr std::uint32_t PowA(int n) {
    std::uint32_t r = 1;
    for (int i = 0; i < n; ++i)
        r *= kA;
    return r;
}
// The increment of one step is 1, so n steps add this sum to A^n * s. For n = 2: A * (A * s + 1) +
// 1 = A^2 * s + A + 1. Unsigned wrap-around is the generator's own modulus of 2^32.
constexpr std::uint32_t SumPowA(int n) {  // 1 + A + ... + A^(n-1)
    std::uint32_t r = 0, p = 1;
    for (int i = 0; i < n; ++i) {
        r += p;
        p *= kA;
    }
    return r;
}
constexpr std::uint32_t kA8 = PowA(kLanes);
constexpr std::uint32_t kC8 = SumPowA(kLanes);

// Byte-wise a + b and a - b on the eight bytes of a 64-bit word, without carries between bytes.
inline std::uint64_t AddBytes(std::uint64_t a, std::uint64_t b) {
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
    // The low seven bits are added so that no carry leaves a byte, then the top bit is put in by
    // XOR. 0xFF + 0x02: 0x7F + 0x02 = 0x81, XOR 0x80 gives 0x01.
    return ((a & kLow7) + (b & kLow7)) ^ ((a ^ b) & ~kLow7);
}
inline std::uint64_t SubBytes(std::uint64_t a, std::uint64_t b) {
    constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
    // A forced top bit stops each byte borrowing from its neighbour; the XOR then corrects that
    // bit. 0x01 - 0x02: 0x81 - 0x02 = 0x7F, XOR 0x80 gives 0xFF.
    return ((a | kHigh) - (b & ~kHigh)) ^ ((a ^ ~b) & kHigh);
}

template <bool Decipher>
void Shift(std::uint8_t* data, std::size_t size, std::uint32_t seed) {
    // Eight interleaved copies of the generator, each kLanes steps apart, keep the multiplies
    // independent; byte i still gets the (i+1)-th state after the seed. The eight shifts of a
    // block are applied to the block as one 64-bit word (bytes in memory order).
    std::uint32_t lane[kLanes];
    std::uint32_t s = seed;
    for (int k = 0; k < kLanes; ++k) {
        s = s * kA + 1u;
        lane[k] = s;
    }
    std::size_t i = 0;
    for (; i + kLanes <= size; i += kLanes) {
        std::uint64_t shifts = 0;
        for (int k = 0; k < kLanes; ++k) {
            shifts |= static_cast<std::uint64_t>(lane[k] >> 24) << (8 * k);
            // Advance only after the top byte is taken: lane 0 goes from state 1 to state 9, ready
            // for byte 8.
            lane[k] = lane[k] * kA8 + kC8;
        }
        std::uint64_t word;
        // Copying through memcpy lets data start at any address, aligned or not.
        std::memcpy(&word, data + i, sizeof word);
        word = Decipher ? SubBytes(word, shifts) : AddBytes(word, shifts);
        std::memcpy(data + i, &word, sizeof word);
    }
    // At most seven bytes remain, and the lanes already hold their states. With size 11, bytes 8
    // to 10 use lanes 0 to 2.
    for (int k = 0; i + static_cast<std::size_t>(k) < size; ++k) {
        const auto r = static_cast<std::uint8_t>(lane[k] >> 24);
        data[i + k] = static_cast<std::uint8_t>(Decipher ? data[i + k] - r : data[i + k] + r);
    }
}

} // namespace

void ApplyKeyStream(std::uint8_t* data, std::size_t size, std::uint32_t seed, bool decipher) {
    if (decipher)
        Shift<true>(data, size, seed);
    else
        Shift<false>(data, size, seed);
}

// With base key 1000, "ab" counts as "AB": 1 * 65 + 2 * 66 = 197, so the key is 803, or 1197 with
// AddSum. Slash and backslash give different keys.
std::int32_t TEncrypt::KeyFromName(const std::string& Name, std::int32_t BaseKey, bool AddSum) const {
    if (BaseKey == 0)
        return 0;
    std::int64_t sum = 0;
    std::int64_t position = 1;
    for (char ch : Name) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c >= 'a' && c <= 'z')
            c = static_cast<unsigned char>(c - 'a' + 'A');
        sum += position * c;
        ++position;
        // The sum never shrinks, and past this bound no 32-bit base key can bring the result back
        // into range, so stopping early rejects no valid key.
        if (sum > std::numeric_limits<std::int32_t>::max() * 4LL)
            throw vcl::EIntOverflow();
    }
    const std::int64_t key = AddSum ? BaseKey + sum : BaseKey - sum;
    if (key < std::numeric_limits<std::int32_t>::min() || key > std::numeric_limits<std::int32_t>::max())
        throw vcl::EIntOverflow();
    return static_cast<std::int32_t>(key);
}

void TEncrypt::Transform(vcl::TMemoryStream& Stream, int Direction, std::int32_t Key, bool TableMode) const {
    if (TableMode)
        throw vcl::Exception("The table mode of the cipher is not supported");
    // The position returns to the start even for a direction that changes nothing.
    Stream.Seek(0);
    if (Direction != kEncipher && Direction != kDecipher)
        return;
    // The key stream is computed on its own lanes, so the program's generator is never touched.
    ApplyKeyStream(Stream.Memory(), Stream.Size(), static_cast<std::uint32_t>(Key), Direction == kDecipher);
}

void TEncrypt::DecipherStream(vcl::TMemoryStream& Stream, int Direction, std::int32_t Key, bool TableMode) const {
    if (Key != 0)
        Transform(Stream, Direction, Key, TableMode);
}

void TEncrypt::LoadList(const std::string& FileName, int Direction, vcl::TStringList& List, std::int32_t Key,
                        bool TableMode, bool UseKeyFromName) const {
    if (UseKeyFromName)
        Key = KeyFromName(FileName, Key, false);
    vcl::TMemoryStream stream(vcl::ReadDataFile(FileName));
    if (Key != 0)
        Transform(stream, Direction, Key, TableMode);
    // List is touched last, so a failed read or key overflow leaves its old lines.
    List.SetText(stream.Memory(), stream.Size());
}

void TEncrypt::SaveList(const std::string& FileName, int Direction, const vcl::TStringList& List, std::int32_t Key,
                        bool TableMode, bool UseKeyFromName) const {
    if (UseKeyFromName)
        Key = KeyFromName(FileName, Key, false);
    const std::string text = List.Text();
    // The cipher works on a copy of the text, so List itself stays readable.
    vcl::TMemoryStream stream(vcl::Bytes(text.begin(), text.end()));
    if (Key != 0)
        Transform(stream, Direction, Key, TableMode);
    stream.SaveToFile(FileName);
}

void TEncrypt::ListFiles(const std::string& Mask, vcl::TStringList& List) const {
    List.Clear();
    std::string folder, pattern = Mask;
    const std::size_t cut = Mask.find_last_of("\\/");
    if (cut != std::string::npos) {
        folder = Mask.substr(0, cut);
        pattern = Mask.substr(cut + 1);
        // "Sounds\S*.K7V" splits into "Sounds" and "S*.K7V"; a mask without a separator keeps an
        // empty folder and passes by this check.
        if (folder.empty() || !vcl::SplitDataPath(folder))
            return;  // rooted or escaping masks match nothing
    }
    for (const auto& entry : vcl::ListFolder(folder)) {
        if (entry.isDirectory || entry.name.empty() || entry.name[0] == '.')
            continue;
        if (vcl::MatchesMask(entry.name, pattern))
            List.Add(entry.name);
    }
}

vcl::TMemoryStream TEncrypt::LoadFile(const std::string& FileName, std::int32_t BaseKey) const {
    vcl::TMemoryStream stream(vcl::ReadDataFile(FileName));
    DecipherStream(stream, kDecipher, KeyFromName(FileName, BaseKey, false), false);
    stream.Seek(0);
    return stream;
}
