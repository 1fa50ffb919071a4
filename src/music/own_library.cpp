/*
 * Keeps the index of the player's own songs as JSON and builds the paths of their audio, charts
 * and covers. Load reads the index file and hands its text to Parse, which checks each song before
 * accepting it; Save turns a list back into text with Format and replaces the whole index. The
 * path builders take an identifier, extension or style only from fixed sets, so none can smuggle a
 * folder into a file name. No state is kept between calls: the caller owns the list and must pass
 * all of it to Save.
 */
#include "music/own_library.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/storage/atomic_file.h"
#include "engine/storage/data_folder.h"

namespace lumo {

namespace fs = std::filesystem;

namespace {

// Matched exactly, in lower case and without the dot: "MP3" and ".mp3" are both refused.
constexpr std::array<std::string_view, 5> kAudioExtensions{"mp3", "wav", "ogg", "flac", "aiff"};
constexpr std::array<std::string_view, 2> kCoverExtensions{"jpg", "png"};

template <std::size_t N>
bool OneOf(const std::array<std::string_view, N>& set, std::string_view v) {
    return std::find(set.begin(), set.end(), v) != set.end();
}

// Guards the path builders. It throws std::invalid_argument, which is not a std::runtime_error;
// Parse makes its own check so that a bad identifier in the index reaches the handler in Load.
void CheckId(std::string_view id) {
    if (!OwnLibrary::IsOwnSongId(id))
        throw std::invalid_argument("\"" + std::string(id) + "\" is not the identifier of a song of the library");
}

// Returns a copy of a text field. An empty string passes, so Parse has to check the fields that
// need a particular value itself. The index in the message counts from 0.
std::string Field(const nlohmann::json& song, const char* key, std::size_t index) {
    const auto it = song.find(key);
    if (it == song.end() || !it->is_string())
        throw std::runtime_error("song " + std::to_string(index) + ": \"" + key + "\" is missing or not text");
    return it->get<std::string>();
}

}  // namespace

bool OwnSong::HasStyle(std::string_view s) const { return std::find(styles.begin(), styles.end(), s) != styles.end(); }

bool OwnLibrary::IsOwnSongId(std::string_view id) {
    // The length is fixed at 4 + 16 = 20 characters, so the search below sees exactly 16 of them.
    // Capital A to F is refused, which leaves one spelling, and so one set of file names, for each
    // identifier.
    if (id.size() != kIdPrefix.size() + 16 || !id.starts_with(kIdPrefix)) return false;
    return id.substr(kIdPrefix.size()).find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// Wider than IsOwnSongId on purpose of the check: "OWN_1" is reserved although it could never name
// a song here. Text shorter than the prefix is turned away first, which keeps id[i] in range.
bool OwnLibrary::IsReservedId(std::string_view id) {
    if (id.size() < kIdPrefix.size()) return false;
    for (std::size_t i = 0; i < kIdPrefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(id[i])) != kIdPrefix[i]) return false;
    return true;
}

fs::path OwnLibrary::Folder() { return engine::DataFolder::Get() / "Library"; }
fs::path OwnLibrary::IndexPath() { return Folder() / "library.json"; }

fs::path OwnLibrary::AudioPath(std::string_view id, std::string_view extension) {
    CheckId(id);
    if (!OneOf(kAudioExtensions, extension)) throw std::invalid_argument("unknown audio extension \"" + std::string(extension) + "\"");
    return Folder() / (std::string(id) + "." + std::string(extension));
}

// The style sits between identifier and suffix, so a song has one chart file per style, for
// example own_0123456789abcdef.easy.json.
fs::path OwnLibrary::ChartPath(std::string_view id, std::string_view style) {
    CheckId(id);
    if (!OneOf(kStyles, style)) throw std::invalid_argument("unknown style \"" + std::string(style) + "\"");
    return Folder() / (std::string(id) + "." + std::string(style) + ".json");
}

fs::path OwnLibrary::CoverPath(std::string_view id, std::string_view extension) {
    CheckId(id);
    if (!OneOf(kCoverExtensions, extension)) throw std::invalid_argument("unknown cover extension \"" + std::string(extension) + "\"");
    return Folder() / (std::string(id) + "." + std::string(extension));
}

std::string OwnLibrary::Format(const std::vector<OwnSong>& songs) {
    // The ordered kind writes keys in the order they are added below; plain nlohmann::json would
    // sort them by name.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const OwnSong& s : songs) {
        nlohmann::ordered_json j;
        j["id"] = s.id;
        j["title"] = s.title;
        j["artist"] = s.artist;
        // Rounded to milliseconds: 183.45678 becomes 183457 / 1000 = 183.457.
        j["seconds"] = std::round(s.seconds * 1000.0) / 1000.0;
        j["source"] = s.source;
        j["audio"] = s.audio;
        j["cover"] = s.cover;
        j["coverMade"] = s.coverMade;
        j["style"] = s.style;
        j["styles"] = s.styles;
        j["chartMaker"] = s.chartMaker;
        list.push_back(std::move(j));
    }
    nlohmann::ordered_json index;
    index["version"] = kIndexVersion;
    index["songs"] = std::move(list);
    // Text from tags may hold bytes that are not UTF-8; they are kept as replacement characters.
    return index.dump(1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::vector<OwnSong> OwnLibrary::Parse(std::string_view text) {
    nlohmann::json index;
    try {
        index = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        // The JSON library's exceptions do not derive from std::runtime_error, the one type Load
        // catches, so they are translated here.
        throw std::runtime_error(std::string("not JSON: ") + e.what());
    }
    if (!index.is_object()) throw std::runtime_error("not an object with \"version\" and \"songs\"");
    const auto version = index.find("version");
    // The type is tested before the value is read, since get on text would throw the library's own
    // exception. A version written as 1.0 is a floating-point number and is refused too.
    if (version == index.end() || !version->is_number_integer() || version->get<long long>() != kIndexVersion)
        throw std::runtime_error("\"version\" is not " + std::to_string(kIndexVersion));
    const auto list = index.find("songs");
    if (list == index.end() || !list->is_array()) throw std::runtime_error("\"songs\" is missing or not an array");
    std::vector<OwnSong> songs;
    for (std::size_t i = 0; i < list->size(); ++i) {
        const nlohmann::json& j = (*list)[i];
        if (!j.is_object()) throw std::runtime_error("song " + std::to_string(i) + " is not an object");
        OwnSong s;
        s.id = Field(j, "id", i);
        const std::string where = "song " + std::to_string(i) + " (" + s.id + ")";
        if (!IsOwnSongId(s.id)) throw std::runtime_error("song " + std::to_string(i) + ": \"" + s.id + "\" is no identifier of the library");
        // Files are named by identifier, so two entries with the same one would share audio,
        // charts and cover. Each song is compared with those accepted before it, so the work grows
        // with the square of the list.
        if (std::any_of(songs.begin(), songs.end(), [&](const OwnSong& o) { return o.id == s.id; }))
            throw std::runtime_error(where + " is listed twice");
        s.title = Field(j, "title", i);
        s.artist = Field(j, "artist", i);
        s.source = Field(j, "source", i);
        const auto seconds = j.find("seconds");
        // Whole and fractional numbers both count as a length; zero and negative ones do not.
        if (seconds == j.end() || !seconds->is_number() || !(seconds->get<double>() > 0.0))
            throw std::runtime_error(where + ": \"seconds\" is missing or not a length");
        s.seconds = seconds->get<double>();
        s.audio = Field(j, "audio", i);
        if (!OneOf(kAudioExtensions, s.audio)) throw std::runtime_error(where + ": unknown audio \"" + s.audio + "\"");
        s.cover = Field(j, "cover", i);
        if (!OneOf(kCoverExtensions, s.cover)) throw std::runtime_error(where + ": unknown cover \"" + s.cover + "\"");
        const auto made = j.find("coverMade");
        if (made == j.end() || !made->is_boolean()) throw std::runtime_error(where + ": \"coverMade\" is missing or not true/false");
        s.coverMade = made->get<bool>();
        s.style = Field(j, "style", i);
        const auto styles = j.find("styles");
        if (styles == j.end() || !styles->is_array()) throw std::runtime_error(where + ": \"styles\" is missing or not an array");
        for (const auto& st : *styles) {
            // The order matters: get runs only once the entry is known to be text. On a number it
            // would throw a type error that the handler in Load does not catch.
            if (!st.is_string() || !OneOf(kStyles, st.get<std::string>()))
                throw std::runtime_error(where + ": \"styles\" holds " + st.dump() + ", not easy, normal or hard");
            s.styles.push_back(st.get<std::string>());
        }
        // Absent from the first indexes: their charts are of an unknown maker and made again.
        if (const auto maker = j.find("chartMaker"); maker != j.end()) {
            // The range is checked as long long before the value is narrowed to int, so 3000000000
            // is refused here instead of being cut down to some other number. A missing key leaves
            // the default 0.
            if (!maker->is_number_integer() || maker->get<long long>() < 0 || maker->get<long long>() > 1000000)
                throw std::runtime_error(where + ": \"chartMaker\" is not a version number");
            s.chartMaker = maker->get<int>();
        }
        // This also validates the style itself, because the list holds only known styles by now. A
        // song with an empty list is always refused, as no style can be found in it.
        if (!s.HasStyle(s.style)) throw std::runtime_error(where + ": it plays in \"" + s.style + "\", whose chart is not listed");
        songs.push_back(std::move(s));
    }
    return songs;
}

OwnLibrary::Loaded OwnLibrary::Load() {
    Loaded loaded;
    const fs::path path = IndexPath();
    std::error_code ec;
    if (!fs::exists(path, ec)) return loaded;
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // A file that cannot be opened leaves this stream failed, and it stays in place because its
    // content may be fine. An empty file does not: copying no characters fails only the text
    // stream, and Parse then rejects the empty text as not JSON.
    if (!in) {
        loaded.problem = path.string() + " cannot be read; the library is left as it is";
        return loaded;
    }
    try {
        loaded.songs = Parse(text.str());
        return loaded;
    } catch (const std::runtime_error& e) {
        // Kept aside whole, never overwritten: the next import starts a new index beside it.
        fs::path aside = path;
        aside += ".unreadable-" + engine::UtcFileStamp();
        // A rename may replace an existing file, so a free name is looked for first. If the name
        // with the plain stamp is taken, the next tries end in -2, -3 and so on.
        for (int n = 2; fs::exists(aside, ec); ++n) {
            aside = path;
            aside += ".unreadable-" + engine::UtcFileStamp() + "-" + std::to_string(n);
        }
        // With the error code a failed rename does not throw; the message below picks its wording
        // by it, and Load still returns normally.
        fs::rename(path, aside, ec);
        loaded.problem = "the library index " + path.string() + " is damaged (" + e.what() + "); " +
                         (ec ? "it could not be moved aside (" + ec.message() + ") and is left as it is"
                             : "it is kept as " + aside.filename().string()) +
                         " and the library starts empty; the songs' audio and charts stay, so importing the files "
                         "again is quick";
        loaded.songs.clear();
        return loaded;
    }
}

void OwnLibrary::Save(const std::vector<OwnSong>& songs) {
    // The folder has to exist before a file can be written into it, which matters for the first
    // save.
    engine::CreateFolders(Folder());
    engine::WriteFileAtomic(IndexPath(), Format(songs), engine::FileAccess::Private);
}

}  // namespace lumo
