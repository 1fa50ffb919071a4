// A music table text as the catalogue reads it into rows, once against a file:// content root and
// once against an http one. Text that is not a music table is a std::runtime_error that names the
// table's address; anything else that escapes, or a message without the address, is a fault.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

#include <spdlog/spdlog.h>

#include "music/download_manager.h"
#include "music/music_manager.h"

namespace {

constexpr std::string_view kAddress = "http://fuzz.invalid/Game/Dovrelin/MusicTable/musicTable_1.json";

void Read(std::string_view text, std::string_view base) {
    try {
        if (auto table = lumo::MusicManager::ParseMusicTable(text, base, kAddress)) {
            // A kept row's identifier names local files, so it must be one the downloads accept.
            for (const auto& row : *table) lumo::DownloadManager::CheckMusicId(row->musicId);
        }
    } catch (const std::runtime_error& e) {
        if (std::string_view(e.what()).find(kAddress) == std::string_view::npos) {
            fprintf(stderr, "the message does not name the table: %s\n", e.what());
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Rows left out are logged; thousands of lines a second only slow the run.
    spdlog::set_level(spdlog::level::off);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Read(text, "file:///srv/lumo/content/");
    Read(text, "http://fuzz.invalid/content/");
    return 0;
}
