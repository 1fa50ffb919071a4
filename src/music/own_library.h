#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace lumo {

// One song of the player's own library: its audio copied into <data>/Library/, the charts made of
// it and its cover, all named by its identifier, which comes from the audio's bytes.
struct OwnSong {
    std::string id;      // "own_" and 16 hex digits of the SHA-256 of the audio's bytes
    std::string title;   // from the tags, else the file's stem
    std::string artist;  // from the tags; may be empty
    double seconds = 0.0;
    std::string source;  // the file name it came from, shown only: it never becomes a path
    std::string audio;   // extension of the stored audio, from its content: mp3, wav, ogg, flac, aiff
    std::string cover;   // extension of the stored cover: jpg or png
    bool coverMade = false;  // true when the file had no usable picture and the cover is generated
    std::string style;       // the style it plays in: easy, normal or hard
    std::vector<std::string> styles;  // the styles whose charts are cached, in that order
    int chartMaker = 0;               // the chart maker's version those charts came from; 0 unknown

    bool HasStyle(std::string_view s) const;
    bool operator==(const OwnSong&) const = default;
};

// The index of the library, <data>/Library/library.json, and where each song's files are. The
// game reads it to add the songs to the catalogue; `lumo import` writes it. Every path is built
// from an identifier that IsOwnSongId accepts and a fixed suffix, never from outside text.
class OwnLibrary {
public:
    // Identifiers of songs of the library start so. The server's table may not use it (its rows
    // with such an identifier are left out), so the two never clash.
    static constexpr std::string_view kIdPrefix = "own_";
    static constexpr int kIndexVersion = 1;
    // The styles a song's charts come in, in the order its `styles` lists them.
    static constexpr std::array<std::string_view, 3> kStyles{"easy", "normal", "hard"};

    // "own_" and exactly 16 lower-case hex digits.
    static bool IsOwnSongId(std::string_view id);
    // Whether a song of the server's table may not carry `id`: it starts with the prefix, in any case.
    static bool IsReservedId(std::string_view id);

    static std::filesystem::path Folder();  // <data>/Library
    static std::filesystem::path IndexPath();
    // Throw std::invalid_argument for an identifier IsOwnSongId refuses or an unknown extension.
    static std::filesystem::path AudioPath(std::string_view id, std::string_view extension);
    static std::filesystem::path ChartPath(std::string_view id, std::string_view style);
    static std::filesystem::path CoverPath(std::string_view id, std::string_view extension);

    struct Loaded {
        std::vector<OwnSong> songs;
        // Non-empty when the index could not be read: what was wrong and where the text was kept.
        std::string problem;
    };
    // The index; none when there is no index yet. An index that cannot be read (not JSON, a song
    // whose fields are missing or of the wrong type, an identifier or extension out of the rules)
    // is renamed to library.json.unreadable-<UTC time> and the library reads as empty: the audio,
    // charts and covers stay where they are, and importing the files again finds their charts.
    // The caller tells the player (problem); nothing is logged here.
    static Loaded Load();
    // Writes the index atomically. Throws std::system_error naming the file.
    static void Save(const std::vector<OwnSong>& songs);

    // The index text and back; Parse throws std::runtime_error naming the song and field.
    static std::string Format(const std::vector<OwnSong>& songs);
    static std::vector<OwnSong> Parse(std::string_view text);
};

}  // namespace lumo
