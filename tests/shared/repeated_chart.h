#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

namespace lumo::test {

// A bundled chart of the content tree, as a document.
inline nlohmann::json BundledChart(const std::filesystem::path& sourceDir, const std::string& song) {
    const std::filesystem::path path = sourceDir / "content/Game/Dovrelin/Chart" / (song + ".json");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return nlohmann::json::parse(in);
}

struct RepeatedChart {
    std::string text;
    float period = 0.0f;       // seconds from one copy to the next
    float songSeconds = 0.0f;  // period × copies
    std::size_t events = 0;
    int copies = 0;
};

// `source` repeated end to end, `copies` times or (with copies 0) until it lasts `seconds`: each
// copy's events shifted by the length of the copies before it (its last road event plus a short
// straight). Long charts are made from the bundled ones this way instead of being kept as files.
inline RepeatedChart RepeatChart(const nlohmann::json& source, int copies, float seconds = 0.0f) {
    RepeatedChart made;
    for (const auto& track : source["PointData"])
        if (track["title"] == "Road")
            for (const auto& p : track["data"]) made.period = std::max(made.period, p["startTime"].get<float>());
    made.period += 0.5f;
    if (copies == 0) copies = static_cast<int>(std::ceil(seconds / made.period));
    nlohmann::json out = source;
    for (auto& track : out["PointData"]) {
        const nlohmann::json list = track["data"];
        track["data"] = nlohmann::json::array();
        for (int k = 0; k < copies; ++k)
            for (nlohmann::json p : list) {
                const float shift = made.period * static_cast<float>(k);
                p["startTime"] = p["startTime"].get<float>() + shift;
                p["endTime"] = p["endTime"].get<float>() + shift;
                track["data"].push_back(std::move(p));
                ++made.events;
            }
    }
    made.copies = copies;
    made.songSeconds = made.period * static_cast<float>(copies);
    made.text = out.dump();
    return made;
}

}  // namespace lumo::test
