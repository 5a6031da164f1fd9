#include "audio/midi.h"

#include "audio/dsound.h"

#include <fluidsynth.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

const char* const MidiDefaultSoundFonts[] = {
    "/usr/share/sounds/sf2/default-GM.sf2",
    "/usr/share/sounds/sf2/TimGM6mb.sf2",
    "/usr/share/sounds/sf2/FluidR3_GM.sf2",
    nullptr,
};

namespace {

constexpr double kMidiGain = 0.6;

std::mutex g_fontLock;
std::string g_font;  // guarded by g_fontLock

bool IsFile(const std::string& path) {
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::uint32_t Be32(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}
std::uint16_t Be16(const std::uint8_t* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }

void Fail(std::string* error, const std::string& why) {
    if (error)
        *error = why;
}

// The synthesiser's own messages would go to standard error unasked; the layer reports what
// matters itself.
void QuietSynthesiser() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level)
            fluid_set_log_function(level, nullptr, nullptr);
    });
}

struct SettingsDeleter {
    void operator()(fluid_settings_t* s) const { delete_fluid_settings(s); }
};
struct SynthDeleter {
    void operator()(fluid_synth_t* s) const { delete_fluid_synth(s); }
};
struct PlayerDeleter {
    void operator()(fluid_player_t* p) const { delete_fluid_player(p); }
};

// Appends one rendered block as 16-bit stereo; true when every sample of it rounds to silence.
bool Append(const std::vector<float>& left, const std::vector<float>& right, std::vector<std::int16_t>& out) {
    bool silent = true;
    for (std::size_t i = 0; i < left.size(); ++i) {
        for (const float v : {left[i], right[i]}) {
            const long s = std::lrint(std::clamp(v, -1.0f, 1.0f) * 32767.0f);
            silent = silent && s == 0;
            out.push_back(static_cast<std::int16_t>(s));
        }
    }
    return silent;
}

} // namespace

void MidiSetSoundFont(const std::string& path) {
    std::lock_guard<std::mutex> guard(g_fontLock);
    g_font = path;
}

std::string MidiSoundFont() {
    {
        std::lock_guard<std::mutex> guard(g_fontLock);
        if (!g_font.empty())
            return g_font;
    }
    for (const char* const* p = MidiDefaultSoundFonts; *p; ++p)
        if (IsFile(*p))
            return *p;
    return {};
}

bool IsStandardMidiFile(const std::uint8_t* data, std::size_t size) {
    if (!data || size < 14 || std::memcmp(data, "MThd", 4) != 0 || Be32(data + 4) < 6)
        return false;
    const std::size_t headerEnd = 8 + std::size_t(Be32(data + 4));
    if (headerEnd > size)
        return false;
    const std::uint16_t format = Be16(data + 8);
    const std::uint16_t tracks = Be16(data + 10);
    const std::uint16_t division = Be16(data + 12);
    if (format > 2 || tracks == 0 || division == 0 || (format == 0 && tracks != 1))
        return false;
    // Every track chunk is whole; chunks of other kinds are passed over.
    std::size_t at = headerEnd;
    int found = 0;
    while (found < tracks) {
        if (size - at < 8)
            return false;
        const std::size_t length = Be32(data + at + 4);
        if (length > size - at - 8)
            return false;
        if (std::memcmp(data + at, "MTrk", 4) == 0)
            ++found;
        at += 8 + length;
    }
    return true;
}

bool RenderMidi(const std::uint8_t* data, std::size_t size, TWavePcm& pcm, std::string* error) {
    pcm.samples.clear();
    if (!IsStandardMidiFile(data, size)) {
        Fail(error, "not a standard MIDI file");
        return false;
    }
    const std::string font = MidiSoundFont();
    if (!IsFile(font)) {
        Fail(error, font.empty() ? std::string("no General MIDI sound font found (install timgm6mb-soundfont)")
                                 : "the sound font " + font + " cannot be read");
        return false;
    }
    QuietSynthesiser();
    std::unique_ptr<fluid_settings_t, SettingsDeleter> settings(new_fluid_settings());
    if (!settings) {
        Fail(error, "the synthesiser cannot be set up");
        return false;
    }
    fluid_settings_setnum(settings.get(), "synth.sample-rate", double(kMixRate));
    fluid_settings_setint(settings.get(), "synth.audio-channels", 1);
    fluid_settings_setint(settings.get(), "synth.lock-memory", 0);
    fluid_settings_setint(settings.get(), "synth.threadsafe-api", 0);
    // The synthesiser's own gain (0.2) leaves a single note some 30 dB below full scale.
    fluid_settings_setnum(settings.get(), "synth.gain", kMidiGain);
    // The player follows the rendered samples, not the wall clock: rendering ahead is exact.
    fluid_settings_setstr(settings.get(), "player.timing-source", "sample");
    std::unique_ptr<fluid_synth_t, SynthDeleter> synth(new_fluid_synth(settings.get()));
    if (!synth) {
        Fail(error, "the synthesiser cannot be set up");
        return false;
    }
    if (fluid_synth_sfload(synth.get(), font.c_str(), 1) == FLUID_FAILED) {
        Fail(error, "the sound font " + font + " cannot be read");
        return false;
    }
    std::unique_ptr<fluid_player_t, PlayerDeleter> player(new_fluid_player(synth.get()));
    if (!player || fluid_player_add_mem(player.get(), data, size) != FLUID_OK ||
        fluid_player_play(player.get()) != FLUID_OK) {
        Fail(error, "the MIDI file cannot be played");
        return false;
    }
    constexpr int kBlock = 441;  // 10 ms
    const std::size_t maxFrames = static_cast<std::size_t>(kMidiMaxSeconds * kMixRate);
    const std::size_t tailFrames = static_cast<std::size_t>(kMidiTailSeconds * kMixRate);
    std::vector<float> left(kBlock), right(kBlock);
    std::size_t frames = 0;
    std::size_t tail = 0;     // frames rendered since the file's last tick
    bool fileDone = false;    // the file's own length is kept (a rest at its end belongs to it)
    // Then the notes' release and the reverb, until a whole block is silent. The player itself
    // would go on far below anything audible until its voices have ended.
    while (fluid_player_get_status(player.get()) == FLUID_PLAYER_PLAYING && frames < maxFrames && tail < tailFrames) {
        if (fluid_synth_write_float(synth.get(), kBlock, left.data(), 0, 1, right.data(), 0, 1) != FLUID_OK)
            break;
        const std::size_t before = pcm.samples.size();
        const bool silent = Append(left, right, pcm.samples);
        if (fileDone && silent) {
            pcm.samples.resize(before);
            break;
        }
        frames += kBlock;
        if (fileDone)
            tail += kBlock;
        else
            fileDone = fluid_player_get_current_tick(player.get()) >= fluid_player_get_total_ticks(player.get());
    }
    fluid_player_stop(player.get());
    return true;
}
