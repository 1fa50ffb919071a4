#include "ownmusic/song_audio.h"

#include <algorithm>
#include <cmath>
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

std::string Trimmed(const TagLib::String& s) {
    std::string t = s.to8Bit(true);
    const auto first = t.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return t.substr(first, t.find_last_not_of(" \t\r\n") - first + 1);
}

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

std::vector<float> ToAnalysisMono(const std::vector<float>& interleaved, int channels, int rate) {
    const std::size_t frames = interleaved.size() / static_cast<std::size_t>(channels);
    std::vector<float> mono(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        float sum = 0.0f;
        for (int c = 0; c < channels; ++c) sum += interleaved[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)];
        mono[i] = sum / static_cast<float>(channels);
    }
    if (rate == kAnalysisRate) return mono;
    // Above the analysis rate a moving average of the step's width keeps the worst aliasing out.
    const double step = static_cast<double>(rate) / kAnalysisRate;
    if (step > 1.0) {
        const int width = static_cast<int>(std::ceil(step));
        std::vector<float> smooth(frames);
        double acc = 0.0;
        for (std::size_t i = 0; i < frames; ++i) {
            acc += mono[i];
            if (i >= static_cast<std::size_t>(width)) acc -= mono[i - static_cast<std::size_t>(width)];
            smooth[i] = static_cast<float>(acc / std::min<double>(width, static_cast<double>(i + 1)));
        }
        mono.swap(smooth);
    }
    const auto out = static_cast<std::size_t>(std::floor(static_cast<double>(frames) / step));
    std::vector<float> res(out);
    for (std::size_t j = 0; j < out; ++j) {
        const double at = static_cast<double>(j) * step;
        const auto i = static_cast<std::size_t>(at);
        const double f = at - static_cast<double>(i);
        const float a = mono[i], b = i + 1 < frames ? mono[i + 1] : a;
        res[j] = static_cast<float>(a + (b - a) * f);
    }
    return res;
}

SongAudio DecodeSong(const std::filesystem::path& file) {
    std::error_code ec;
    const auto status = std::filesystem::status(file, ec);
    if (ec || !std::filesystem::exists(status)) throw SongInputError(file, "no such file");
    if (!std::filesystem::is_regular_file(status)) throw SongInputError(file, "not a file");
    const auto size = std::filesystem::file_size(file, ec);
    if (ec) throw SongInputError(file, "cannot be read: " + ec.message());
    if (size == 0) throw SongInputError(file, "the file is empty");

    SongAudio song;
    std::unique_ptr<engine::audio_detail::FrameReader> reader;
    try {
        reader = engine::audio_detail::OpenAnyReader(engine::EncodedAudio::FromFile(file), file.string());
    } catch (const engine::AudioError& e) {
        throw SongInputError(file, std::string("not audio this game can decode (MP3, WAV, Ogg Vorbis, Opus, FLAC): ") + e.what());
    }
    if (reader->frames() <= 0 || reader->rate() <= 0) throw SongInputError(file, "it holds no sound");
    song.sourceRate = reader->rate();
    song.sourceChannels = reader->channels();
    song.seconds = static_cast<double>(reader->frames()) / reader->rate();
    if (song.seconds > kLongestSongSeconds)
        throw SongInputError(file, "it lasts " + std::to_string(static_cast<int>(song.seconds / 60.0)) +
                                       " minutes; songs of more than 20 minutes are refused");

    const int channels = reader->channels();
    std::vector<float> pcm(static_cast<std::size_t>(reader->frames()) * static_cast<std::size_t>(channels));
    std::int64_t at = 0;
    constexpr std::size_t kChunk = 1 << 16;
    while (at < reader->frames()) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(kChunk, reader->frames() - at));
        const std::size_t got = reader->Read(at, want, pcm.data() + static_cast<std::size_t>(at) * static_cast<std::size_t>(channels));
        if (got == 0) break;
        at += static_cast<std::int64_t>(got);
    }
    // A few frames short is a lossy decoder's rounding; more is a file cut off in the middle.
    const std::int64_t missing = reader->frames() - at;
    if (missing > std::max<std::int64_t>(reader->rate() / 10, reader->frames() / 100))
        throw SongInputError(file, "the file is truncated: its header announces " +
                                       std::to_string(reader->frames()) + " frames, only " + std::to_string(at) +
                                       " could be decoded");
    if (at == 0) throw SongInputError(file, "it holds no sound");
    pcm.resize(static_cast<std::size_t>(at) * static_cast<std::size_t>(channels));
    song.mono = ToAnalysisMono(pcm, channels, reader->rate());
    song.tags = ReadTags(file);
    return song;
}

}  // namespace lumo::ownmusic
