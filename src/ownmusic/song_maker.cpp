/*
 * Turns one audio file into a chart in memory, and derives a song's identifier from a file's
 * bytes. MakeChartFromFile runs style lookup, decoding, analysis and charting in sequence, each
 * step feeding the next, and collects the results in a MadeChart. OwnSongId is independent of it
 * and hashes the undecoded file.
 */
#include "ownmusic/song_maker.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>

#include <fmt/format.h>
#include <openssl/evp.h>

#include "shared/name_tables.h"

namespace lumo::ownmusic {

MadeChart MakeChartFromFile(const std::filesystem::path& audio, std::string_view style, const MakeProgress& progress) {
    // Looked up first, so an unknown style throws before the slow decoding.
    const ChartStyle rules = StyleNamed(style);
    const auto started = std::chrono::steady_clock::now();
    // Reports the step about to start: 0 decoding, 1 analysis, 2 charting. An empty callback is
    // allowed.
    if (progress) progress(0);
    SongAudio song = DecodeSong(audio);
    if (progress) progress(1);
    MadeChart made;
    made.analysis = AnalyseSong(song.mono, audio.string());
    // The analysis counts the decoded samples; the file's own length is what the player hears.
    made.analysis.seconds = song.seconds;
    made.tags = std::move(song.tags);
    if (progress) progress(2);
    const nlohmann::ordered_json chart = MakeSongChart(made.analysis, rules);
    made.text = chart.dump(1) + "\n";
    // The chart is const, so looking up a key does not create it: PointData and each track's title
    // and data must exist.
    for (const auto& track : chart["PointData"])
        if (track["title"] == MusicPointTag::Tempo) made.tiles = track["data"].size();
    // Covers decoding and charting as well as the analysis.
    made.analysisSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return made;
}

std::string OwnSongId(const std::filesystem::path& audio) {
    std::ifstream in(audio, std::ios::binary);
    if (!in) throw SongInputError(audio, "cannot be read");
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) throw std::runtime_error("SHA-256 is not available");
    std::array<char, 1 << 16> buffer{};
    // The last, short read ends the loop but still leaves its bytes in gcount: 100000 bytes are
    // hashed as 65536 and then 34464.
    while (in) {
        in.read(buffer.data(), buffer.size());
        if (in.gcount() > 0) EVP_DigestUpdate(ctx.get(), buffer.data(), static_cast<std::size_t>(in.gcount()));
    }
    // Tells a read error from the end of the file; otherwise a partly read file would get an
    // identifier of its own.
    if (in.bad()) throw SongInputError(audio, "cannot be read");
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int size = 0;
    EVP_DigestFinal_ex(ctx.get(), digest.data(), &size);
    std::string id = "own_";
    // Eight digest bytes at two hex digits each make 20 characters with the prefix.
    for (unsigned int i = 0; i < 8 && i < size; ++i) id += fmt::format("{:02x}", digest[i]);
    return id;
}

}  // namespace lumo::ownmusic
