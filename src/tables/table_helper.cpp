/*
 * Loads the design tables from a document and shares one current set through a static pointer. The
 * synchronous, asynchronous and fetched paths all end in CreateAllTable, which decodes the text if
 * needed, builds a complete new set and only then hands it to Keep. A failure on the way therefore
 * leaves the earlier set in place. Readers get a shared pointer, so a set they hold outlives its
 * replacement.
 */
#include "tables/table_helper.h"

#include <stdexcept>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "engine/assets/asset.h"
#include "engine/scene/engine.h"
#include "engine/scene/services.h"
#include "tables/base64.h"

namespace lumo {

namespace {

std::string ReadLocalDocument() {
    auto asset = engine::LoadAssetNow<engine::TextAsset>(TableHelper::kResourceAddress);
    std::string text = asset->text();
    engine::Release(asset);
    return text;
}

}  // namespace

std::shared_ptr<const AllTables> TableHelper::AllTables() {
    // A failed build is logged and leaves the pointer null, so the caller gets the TableError
    // below and the next call tries again.
    if (!_allTables && engine::Engine::HasInstance()) {
        try {
            Build();
        } catch (const std::exception& e) {
            spdlog::error("design tables: {}", e.what());
        }
    }
    if (!_allTables) throw TableError("TableTool未构建,请先构建！");
    return _allTables;
}

void TableHelper::Build() {
    if (_allTables) return;
    switch (Config::LoadMode) {
        case tabletool::LoadMode::Resource:
            CreateAllTable(ReadLocalDocument(), Config::FileType == tabletool::JsonFileType::Base64);
            return;
        case tabletool::LoadMode::Addressable:
            throw TableError("Addressable模式下请调用异步方法：BuildAsync()主动构建");
    }
    // Reached only when LoadMode holds a value outside the enumeration, since both cases above
    // leave the function.
    throw std::out_of_range(fmt::format("table tool load mode {} is not 0 (Resource) or 1 (Addressable)",
                                        static_cast<int>(Config::LoadMode)));
}

engine::Task<void> TableHelper::BuildAsync() {
    // Tested before the mode, so tables that are already loaded satisfy the call in either mode.
    if (_allTables) co_return;
    if (Config::LoadMode != tabletool::LoadMode::Resource) throw TableError("请重新导表生成对应的TableTool");
    auto asset = co_await engine::LoadAssetAsync<engine::TextAsset>(std::string(kResourceAddress));
    // Copied out first, because the asset is released before the text is parsed.
    std::string text = asset->text();
    engine::Release(asset);
    CreateAllTable(text, Config::FileType == tabletool::JsonFileType::Base64);
}

void TableHelper::CreateAllTable(std::string_view text, bool base64) {
    if (base64) {
        std::string decoded;
        try {
            decoded = DecodeBase64(text);
        } catch (const Base64Error& e) {
            // Base64Error is not a TableError, so it is translated to keep the one error type
            // callers are promised.
            throw TableError(fmt::format("allInOne: not Base64 text: {}", e.what()));
        }
        Keep(lumo::AllTables::Build(decoded));
    } else {
        Keep(lumo::AllTables::Build(text));
    }
}

void TableHelper::Keep(std::shared_ptr<lumo::AllTables> tables) {
    // Registered only when no set is held: the callback clears whatever the pointer holds by then,
    // so a replacement needs no second registration.
    if (!_allTables) engine::Services::Adopt(typeid(TableHelper), "TableHelper", [] { _allTables.reset(); });
    _allTables = std::move(tables);
}

bool TableHelper::ApplyFetchedDocument(std::string_view text, std::string_view address) {
    try {
        CreateAllTable(text, false);
        return true;
    } catch (const TableError& e) {
        spdlog::warn("design tables from {} were not used: {}", address, e.what());
        return false;
    }
}

// The list is returned by reference, so the caller must keep the tables alive while using it.
const std::vector<std::string>& TableHelperExtension::GetTopMusicArr(const AllTables& allTables) {
    return allTables.FindTableMusicConfigByTitle("topMusicArrCN").Value;
}

}  // namespace lumo
