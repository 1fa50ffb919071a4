// A stored text read as the profile ("userData") and as the song progress ("musicData"), as the
// game and `lumo profile` read them. Reading never throws: text that is not the record is
// Unreadable. A record that loads must read back the same from the text the store writes for it.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "music/music_manager.h"
#include "persistence/storage_util.h"
#include "progress/user_data.h"

namespace {

using namespace lumo;

// The text SetlocalStorage stores for a record.
template <class T>
std::string Stored(const T& record) {
    return Json(record).dump(-1, ' ', false, Json::error_handler_t::replace);
}

template <class T>
void ReadBack(std::string_view text) {
    T record;
    std::string error;
    if (StorageUtil::ParseRecord(text, record, &error) != RecordStatus::Loaded) return;
    T again;
    if (StorageUtil::ParseRecord(Stored(record), again, &error) != RecordStatus::Loaded || !(again == record))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ReadBack<UserData>(text);
    ReadBack<std::vector<MusicData>>(text);
    return 0;
}
