/*
 * Synthesises four short looping pieces as 16-bit stereo samples and packs each into an Ogg Vorbis
 * stream in memory. AddMusic holds the scores, has Render turn each into interleaved samples,
 * passes these to EncodeOggVorbis and stores the bytes in the data set. It adds a default list of
 * track names last, and only if the set has none yet. Nothing is shared between pieces except the
 * sample rate, which Render and the encoder must agree on or pitch and tempo shift.
 */
#include "Music.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace mkdata {

namespace {

constexpr long kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

// The page only points into the stream's own buffers, so it has to be copied before the next
// libogg call on that stream.
void AppendPage(vcl::Bytes& out, const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

// Equal temperament around note 69 = 440 Hz: 12 steps double the frequency, so 57 gives 220 Hz.
double Midi(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// One piece: a bar of plucked notes per chord over a soft bass, every note decaying inside its own
// beat, so the loop's end meets its start without a click.
struct Piece {
    double bpm;
    // No bar may be empty: Render takes the beat number modulo the bar's size and reads its first
    // note for the bass.
    std::vector<std::vector<int>> chords;  // notes of each bar (MIDI numbers)
    int beatsPerBar;
    double pan;                            // melody spread, 0 … 1
};

std::vector<std::int16_t> Render(const Piece& p) {
    const double beat = 60.0 / p.bpm;
    // Rounded to whole frames so that beats abut exactly. At 100 bpm a beat is 0.6 s or 26460
    // frames, and the menu piece's 16 beats make 423360.
    const std::size_t beatFrames = static_cast<std::size_t>(std::lrint(beat * kRate));
    const std::size_t frames = beatFrames * p.beatsPerBar * p.chords.size();
    std::vector<double> left(frames, 0.0), right(frames, 0.0);
    std::size_t at = 0;
    for (const auto& chord : p.chords) {
        for (int b = 0; b < p.beatsPerBar; ++b, at += beatFrames) {
            // Odd beats sound an octave higher, and a chord shorter than the bar wraps round: {57,
            // 60, 64} over four beats plays 57, 72, 64, 69.
            const int note = chord[static_cast<std::size_t>(b) % chord.size()] + 12 * (b % 2);
            const double f = Midi(note);
            const double bass = Midi(chord[0] - 24);
            const double side = (b % 2 ? 1.0 : -1.0) * p.pan;
            for (std::size_t i = 0; i < beatFrames; ++i) {
                const double t = double(i) / kRate;
                // Fades the last 20 ms of the beat. The bass needs it most: after 0.6 s its
                // exp(-2t) is still about 0.3, and cutting it there would click.
                const double release = std::min(1.0, double(beatFrames - i) / (0.02 * kRate));
                const double attack = std::min(1.0, i / (0.003 * kRate));
                const double env = attack * release * std::exp(-5.0 * t);
                const double lead = env * (std::sin(2 * kPi * f * t) + 0.25 * std::sin(4 * kPi * f * t));
                const double low = attack * release * std::exp(-2.0 * t) * std::sin(2 * kPi * bass * t);
                left[at + i] += 0.28 * lead * (1 - side) + 0.3 * low;
                right[at + i] += 0.28 * lead * (1 + side) + 0.3 * low;
            }
        }
    }
    std::vector<std::int16_t> out(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        out[2 * i] = static_cast<std::int16_t>(std::lrint(std::clamp(left[i], -1.0, 1.0) * 30000));
        out[2 * i + 1] = static_cast<std::int16_t>(std::lrint(std::clamp(right[i], -1.0, 1.0) * 30000));
    }
    return out;
}

} // namespace

vcl::Bytes EncodeOggVorbis(const std::vector<std::int16_t>& samples, int channels, long rate, float quality,
                           int serial) {
    // The order matters: channels is known to be positive before it is used as a divisor.
    if (channels < 1 || rate < 1 || samples.size() % static_cast<std::size_t>(channels) != 0)
        throw std::runtime_error("EncodeOggVorbis: bad format");
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, channels, rate, quality) != 0) {
        vorbis_info_clear(&vi);
        throw std::runtime_error("EncodeOggVorbis: the encoder refuses this format");
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, serial);

    vcl::Bytes out;
    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    ogg_page page;
    // Flushing forces the three header packets out now, so audio starts on a fresh page, as Vorbis
    // in Ogg requires.
    while (ogg_stream_flush(&os, &page) != 0)
        AppendPage(out, page);

    const std::size_t frames = samples.size() / static_cast<std::size_t>(channels);
    const std::size_t block = 1024;
    std::size_t done = 0;
    bool eos = false;
    while (!eos) {
        const std::size_t n = std::min(block, frames - done);
        if (n == 0) {
            // Writing zero frames tells the encoder that the input has ended, so it drains what it
            // holds and marks the last packet.
            vorbis_analysis_wrote(&vd, 0);
        } else {
            // libvorbis wants one float array per channel, so the interleaved samples are split up
            // and scaled to -1 … 1.
            float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
            for (std::size_t i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c)
                    buffer[c][i] = samples[(done + i) * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] / 32768.0f;
            vorbis_analysis_wrote(&vd, static_cast<int>(n));
            done += n;
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet) == 1) {
                ogg_stream_packetin(&os, &packet);
                while (ogg_stream_pageout(&os, &page) != 0) {
                    AppendPage(out, page);
                    if (ogg_page_eos(&page))
                        eos = true;
                }
            }
        }
        // Ends the loop even if no page carried the end mark; otherwise it would go on writing
        // zero frames.
        if (n == 0 && !eos) {
            while (ogg_stream_flush(&os, &page) != 0)
                AppendPage(out, page);
            eos = true;
        }
    }
    // Torn down in reverse order of dependence: the block refers to the dsp state, and that to the
    // info, which goes last.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

void AddMusic(DataSet& set, const std::string&) {
    const Piece menu{100, {{60, 64, 67, 71}, {57, 60, 64, 67}, {53, 57, 60, 64}, {55, 59, 62, 65}}, 4, 0.3};
    const Piece fallback{90, {{57, 60, 64}, {53, 57, 60}, {55, 59, 62}}, 4, 0.2};
    const Piece calm{72, {{62, 65, 69}, {58, 62, 65}}, 4, 0.4};
    const Piece drive{132, {{52, 55, 59, 62}, {48, 52, 55, 59}, {50, 54, 57, 60}, {52, 55, 59, 64}}, 4, 0.25};
    const struct {
        const char* name;
        const Piece* piece;
        int serial;
    } tracks[] = {{"MENU", &menu, 11}, {"DEFAULT", &fallback, 12}, {"CALM", &calm, 13}, {"DRIVE", &drive, 14}};
    for (const auto& t : tracks)
        set.Add(std::string("MUSIC\\") + t.name + ".OGG", KeyKind::File,
                EncodeOggVorbis(Render(*t.piece), 2, kRate, 0.2f, t.serial));
    // The names the settings page shows for the level tracks, English then German, unless the
    // content folder brings its own list.
    if (!set.Find("MUSIC.TXT"))
        set.AddText("MUSIC.TXT", KeyKind::File, vcl::TStringList{"CALM", "DRIVE", "RUHIG", "TREIBEND"});
}

} // namespace mkdata
