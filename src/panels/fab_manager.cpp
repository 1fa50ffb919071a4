/*
 * Keeps loaded template assets in four ordered lists, one per folder label, and hands out their
 * root nodes by label and name. DictionaryOf picks the list for every operation, so a label it
 * does not know has no storage. Loading waits for the whole batch, checks it, then stores it;
 * replaced or cleared assets are released so that each entry stands for one load. The nodes handed
 * out are borrowed: the entry's asset is what keeps them alive.
 */
#include "panels/fab_manager.h"

#include <stdexcept>

namespace lumo {

// A repeated name keeps its position: storing A, B and then A again leaves the order A, B and
// returns the first A, whose load the caller must release.
std::shared_ptr<engine::TemplateAsset> FabDictionary::Set(std::shared_ptr<engine::TemplateAsset> fab) {
    for (auto& [name, held] : entries_)
        if (name == fab->name()) return std::exchange(held, std::move(fab));
    // Copied out first, because the next line moves `fab` away.
    std::string name = fab->name();
    entries_.emplace_back(std::move(name), std::move(fab));
    return nullptr;
}

engine::Node* FabDictionary::Find(std::string_view name) const {
    for (auto& [n, fab] : entries_)
        if (n == name) return fab->root();
    return nullptr;
}

std::vector<engine::Node*> FabDictionary::Values() const {
    std::vector<engine::Node*> out;
    out.reserve(entries_.size());
    for (auto& [n, fab] : entries_) out.push_back(fab->root());
    return out;
}

std::vector<std::shared_ptr<engine::TemplateAsset>> FabDictionary::Clear() {
    std::vector<std::shared_ptr<engine::TemplateAsset>> out;
    out.reserve(entries_.size());
    for (auto& [n, fab] : entries_) out.push_back(std::move(fab));
    entries_.clear();
    return out;
}

FabDictionary* FabManager::DictionaryOf(std::string_view folderLabel) {
    if (folderLabel == "PanelFab") return &pannelFabDictionary;
    if (folderLabel == "UIFab") return &uiFabDictionary;
    if (folderLabel == "GameFab") return &gameFabDictionary;
    if (folderLabel == "TempoFab") return &tempoFabDictionary;
    return nullptr;
}

engine::Task<bool> FabManager::LoadFabFolderByLabel(std::string folderLabel) {
    auto assets = co_await engine::LoadAssetsAsync(folderLabel);
    FabDictionary* dictionary = DictionaryOf(folderLabel);
    if (dictionary) {
        // The whole batch is checked before anything is stored, so one asset of the wrong kind
        // leaves the dictionary as it was. Every load of the batch is given back before the throw.
        for (auto& a : assets)
            if (a->kind() != engine::AssetKind::Template) {
                for (auto& each : assets) engine::Release(each);
                throw engine::AssetError("asset \"" + a->address() + "\" carries the label \"" + folderLabel +
                                         "\" but is a " + std::string(engine::KindName(a->kind())) +
                                         ", not a template");
            }
    }
    for (auto& a : assets) {
        if (!dictionary) {
            engine::Release(a);
            continue;
        }
        // The kind check above makes this cast valid. Loading a label twice therefore ends with
        // one load per name, the newer one.
        if (auto replaced = dictionary->Set(std::static_pointer_cast<engine::TemplateAsset>(a)))
            engine::Release(replaced);
    }
    co_return true;
}

engine::Node* FabManager::GetFabByName(std::string_view folderLabel, std::string_view fabName) {
    FabDictionary* dictionary = DictionaryOf(folderLabel);
    if (!dictionary) return nullptr;
    engine::Node* fab = dictionary->Find(fabName);
    if (!fab)
        throw std::out_of_range("template \"" + std::string(fabName) + "\" is not loaded under \"" +
                                std::string(folderLabel) + "\"");
    return fab;
}

bool FabManager::HasFab(std::string_view folderLabel, std::string_view fabName) {
    const FabDictionary* dictionary = DictionaryOf(folderLabel);
    return dictionary && dictionary->Find(fabName);
}

void FabManager::ClearDictionary(std::string_view folderLabel) {
    if (FabDictionary* dictionary = DictionaryOf(folderLabel))
        for (auto& fab : dictionary->Clear()) engine::Release(fab);
}

std::vector<engine::Node*> FabManager::GetDictionaryValues(std::string_view folderLabel) {
    FabDictionary* dictionary = DictionaryOf(folderLabel);
    if (!dictionary) throw std::invalid_argument("未找到字典" + std::string(folderLabel));
    return dictionary->Values();
}

}  // namespace lumo
