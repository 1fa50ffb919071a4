#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lumo {

struct TableSkin;

// A row's list of skins: names of rows of the "skin" table.
struct TableItemSkins {
    std::vector<std::string> Element;
    // The skin rows named by Element, in order; an empty or blank name gives a null entry. Reads
    // the class-wide tables (AllTables::GetLink).
    std::vector<const TableSkin*> __Element() const;
};

// Named lists of song identifiers ("topMusicArrCN", "unlcokMusicArrCN").
struct TableMusicConfig {
    std::int32_t Id = 0;
    std::string Title;
    std::vector<std::string> Value;
};

// One player for whom advertisements are switched off.
struct TableIdList {
    std::int32_t Id = 0;
    std::string UserId;
};

// A playable character; Id is its role number and a skin number indexes Skins.
struct TableRole {
    std::int32_t Id = 0;
    std::string Name;
    TableItemSkins Skins;
};

// One skin: the material names of the runner's parts and its price in diamonds (0 is free).
struct TableSkin {
    std::int32_t Id = 0;
    std::string Name;
    std::string Hair;
    std::string Head;
    std::string Body;
    std::int32_t Cost = 0;
};

}  // namespace lumo
