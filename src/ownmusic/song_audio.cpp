/*
 * Turns an audio file into the mono samples and tags that the analysis works on. DecodeSong checks
 * the path, opens a decoder and refuses over-long songs before it decodes anything. It then passes
 * interleaved chunks to AnalysisResampler, which mixes, smooths and resamples them while carrying
 * its state from one chunk to the next. Finish comes once, after the last Push, and hands the
 * samples over. Problems with the audio surface as SongInputError, while unreadable tags only cost
 * the song its title, artist or cover.
 */
#include "ownmusic/song_audio.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <system_error>

#include <taglib/attachedpictureframe.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/opusfile.h>
#include <taglib/tag.h>
#include <taglib/vorbisfile.h>
#include <taglib/xiphcomment.h>

#include "engine/audio/audio_error.h"
#include "engine/audio/decoders.h"
#include "engine/audio/encoded_audio.h"

namespace lumo::ownmusic {

namespace {

// The text comes out as UTF-8 without surrounding whitespace. A tag of nothing but blanks becomes
// empty, which lets ReadTags treat it like a missing one.
std::string Trimmed(const TagLib::String& s) {
    std::string t = s.to8Bit(true);
    const auto first = t.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return t.substr(first, t.find_last_not_of(" \t\r\n") - first + 1);
}

// The first picture with any bytes wins; later ones leave both the cover and its MIME type alone,
// so the two always belong together.
void TakePicture(SongTags& tags, const TagLib::ByteVector& data, const TagLib::String& mime) {
    if (!tags.cover.empty() || data.isEmpty()) return;
    tags.cover.assign(data.data(), data.data() + data.size());
    tags.coverMime = mime.to8Bit(true);
}

void TakeXiphPictures(SongTags& tags, TagLib::Ogg::XiphComment* comment) {
    if (!comment) return;
    for (const TagLib::FLAC::Picture* p : comment->pictureList()) TakePicture(tags, p->data(), p->mimeType());
}

}  // namespace

SongTags ReadTags(const std::filesystem::path& file) {
    SongTags tags;
    // The stem goes in before TagLib is tried, so every early return or exception below still
    // leaves a usable title.
    tags.title = file.stem().string();
    const std::string name = file.string();
    try {
        TagLib::FileRef ref(name.c_str(), /*readAudioProperties=*/false);
        if (!ref.isNull() && ref.tag()) {
            if (std::string t = Trimmed(ref.tag()->title()); !t.empty()) tags.title = t;
            tags.artist = Trimmed(ref.tag()->artist());
        }
        if (ref.isNull()) return tags;
        TagLib::File* f = ref.file();
        if (auto* mpeg = dynamic_cast<TagLib::MPEG::File*>(f); mpeg && mpeg->ID3v2Tag()) {
            for (const TagLib::ID3v2::Frame* frame : mpeg->ID3v2Tag()->frameListMap()["APIC"])
                if (const auto* pic = dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame*>(frame))
                    TakePicture(tags, pic->picture(), pic->mimeType());
        } else if (auto* flac = dynamic_cast<TagLib::FLAC::File*>(f)) {
            for (const TagLib::FLAC::Picture* p : flac->pictureList()) TakePicture(tags, p->data(), p->mimeType());
        } else if (auto* vorbis = dynamic_cast<TagLib::Ogg::Vorbis::File*>(f)) {
            TakeXiphPictures(tags, vorbis->tag());
        } else if (auto* opus = dynamic_cast<TagLib::Ogg::Opus::File*>(f)) {
            TakeXiphPictures(tags, opus->tag());
        }
    } catch (const std::exception&) {
        // Broken tags do not stop the song: it is named after its file.
    }
    return tags;
}

AnalysisResampler::AnalysisResampler(int channels, int rate)
    : channels_(channels), step_(static_cast<double>(rate) / kAnalysisRate) {
    // Above the analysis rate a moving average of the step's width keeps the worst aliasing out.
    width_ = step_ > 1.0 ? static_cast<std::size_t>(std::ceil(step_)) : 1;
    // The window starts as zeros, so until it has filled, the subtraction in Push takes nothing
    // out of the running sum.
    window_.assign(width_, 0.0f);
}

// Output k belongs at input position k × step_, and all counters run on across calls, so the
// result does not depend on where the chunks are cut. At 44100 Hz step_ and width_ are 2: outputs
// sit at inputs 0, 2, 4 and so on, each read from the average of an input and the one before it.
void AnalysisResampler::Push(const float* interleaved, std::size_t frames) {
    for (std::size_t i = 0; i < frames; ++i) {
        float sum = 0.0f;
        for (int c = 0; c < channels_; ++c) sum += interleaved[i * static_cast<std::size_t>(channels_) + static_cast<std::size_t>(c)];
        float mono = sum / static_cast<float>(channels_);
        // Samples that are no numbers (a damaged float file) are heard as silence.
        if (!std::isfinite(mono)) mono = 0.0f;
        // acc_ is the sum of the last width_ samples, updated by adding the new one and removing
        // the one it replaces. A NaN let in here would never leave the sum, which is why the check
        // comes first.
        acc_ += mono;
        acc_ -= window_[seen_ % width_];
        window_[seen_ % width_] = mono;
        ++seen_;
        // Until the window is full the sum is divided by the samples seen so far, so the song's
        // opening is not faded in.
        const float smooth = static_cast<float>(acc_ / static_cast<double>(std::min<std::size_t>(width_, seen_)));
        // Every output whose place falls between the previous smoothed sample and this one.
        const double at = static_cast<double>(seen_ - 1);
        // The first sample has no predecessor to interpolate from, so output begins with the
        // second. Below the analysis rate one input can yield several outputs: at 11025 Hz step_
        // is 0.5 and each later input gives two.
        while (seen_ > 1 && static_cast<double>(out_.size()) * step_ < at) {
            const double pos = static_cast<double>(out_.size()) * step_;
            out_.push_back(static_cast<float>(last_ + (smooth - last_) * (pos - (at - 1.0))));
        }
        last_ = smooth;
    }
}

std::vector<float> AnalysisResampler::Finish() {
    // The places past the last sample's: it holds to the end.
    const auto total = static_cast<std::size_t>(std::floor(static_cast<double>(seen_) / step_));
    while (out_.size() < total) out_.push_back(last_);
    // The buffer is moved out, so the resampler is spent after this call.
    return std::move(out_);
}

std::vector<float> ToAnalysisMono(const std::vector<float>& interleaved, int channels, int rate) {
    AnalysisResampler r(channels, rate);
    // The division drops an incomplete last frame; channels must not be zero.
    r.Push(interleaved.data(), interleaved.size() / static_cast<std::size_t>(channels));
    return r.Finish();
}

namespace {

// The file's decoder, with a length and rate; bytes that are no audio, or no sound, are bad input.
std::unique_ptr<engine::audio_detail::FrameReader> OpenSong(const std::filesystem::path& file) {
    std::unique_ptr<engine::audio_detail::FrameReader> reader;
    try {
        reader = engine::audio_detail::OpenAnyReader(engine::EncodedAudio::FromFile(file), file.string());
    } catch (const engine::AudioError& e) {
        throw SongInputError(file, std::string("not audio this game can decode (MP3, WAV, Ogg Vorbis, Opus, FLAC): ") + e.what());
    }
    // Callers divide by the rate, so a reader without a positive one must not get past here.
    if (reader->frames() <= 0 || reader->rate() <= 0) throw SongInputError(file, "it holds no sound");
    return reader;
}

}  // namespace

double SongSeconds(const std::filesystem::path& file) {
    const auto reader = OpenSong(file);
    return static_cast<double>(reader->frames()) / reader->rate();
}

void CheckSongFile(const std::filesystem::path& file) {
    std::error_code ec;
    // status follows symbolic links, so a link to a regular file is accepted.
    const auto status = std::filesystem::status(file, ec);
    if (ec || !std::filesystem::exists(status)) throw SongInputError(file, "no such file");
    if (!std::filesystem::is_regular_file(status)) throw SongInputError(file, "not a file");
    const auto size = std::filesystem::file_size(file, ec);
    if (ec) throw SongInputError(file, "cannot be read: " + ec.message());
    if (size == 0) throw SongInputError(file, "the file is empty");
}

SongAudio DecodeSong(const std::filesystem::path& file) {
    CheckSongFile(file);
    SongAudio song;
    const auto reader = OpenSong(file);
    song.sourceRate = reader->rate();
    song.sourceChannels = reader->channels();
    song.seconds = static_cast<double>(reader->frames()) / reader->rate();
    if (song.seconds > kLongestSongSeconds)
        throw SongInputError(file, "it lasts " + std::to_string(static_cast<int>(song.seconds / 60.0)) +
                                       " minutes; songs of more than 20 minutes are refused");

    // Decoded a chunk at a time straight into the analysis samples: a ten-minute song never
    // holds its full-rate samples at once.
    const int channels = reader->channels();
    AnalysisResampler mono(channels, reader->rate());
    constexpr std::size_t kChunk = 1 << 15;
    std::vector<float> chunk(kChunk * static_cast<std::size_t>(channels));
    std::int64_t at = 0;
    while (at < reader->frames()) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(kChunk, reader->frames() - at));
        const std::size_t got = reader->Read(at, want, chunk.data());
        // A short read just moves the position on, but a read of nothing has to end the loop or it
        // would never finish.
        if (got == 0) break;
        mono.Push(chunk.data(), got);
        at += static_cast<std::int64_t>(got);
    }
    // A few frames short is a lossy decoder's rounding; more is a file cut off in the middle.
    const std::int64_t missing = reader->frames() - at;
    // The allowance is the larger of a tenth of a second and one percent of the length. At 44100
    // Hz a three-minute song may lack 79380 frames (1.8 seconds), a five-second one 4410.
    if (missing > std::max<std::int64_t>(reader->rate() / 10, reader->frames() / 100))
        throw SongInputError(file, "the file is truncated: its header announces " +
                                       std::to_string(reader->frames()) + " frames, only " + std::to_string(at) +
                                       " could be decoded");
    // A very short file can decode to nothing and still pass the allowance above, for example 1000
    // announced frames against 4410.
    if (at == 0) throw SongInputError(file, "it holds no sound");
    song.mono = mono.Finish();
    song.tags = ReadTags(file);
    return song;
}

}  // namespace lumo::ownmusic
