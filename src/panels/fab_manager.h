#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/async/task.h"
#include "engine/scene/node.h"
#include "framework/core/singleton.h"

namespace lumo {

// Templates by name, in the order their names were first stored; storing a name again replaces
// the template in its place. Holding the template asset keeps its node tree alive.
class FabDictionary {
public:
    // Returns the template that was replaced, if any.
    std::shared_ptr<engine::TemplateAsset> Set(std::shared_ptr<engine::TemplateAsset> fab);
    engine::Node* Find(std::string_view name) const;
    std::vector<engine::Node*> Values() const;
    // Empties the dictionary and hands back what it held.
    std::vector<std::shared_ptr<engine::TemplateAsset>> Clear();
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

private:
    std::vector<std::pair<std::string, std::shared_ptr<engine::TemplateAsset>>> entries_;
};

// The template store: every template of a folder label, loaded once and handed out by label and
// name. Each stored template keeps one load of its asset; replacing or clearing gives it back.
class FabManager : public framework::Singleton<FabManager> {
public:
    FabDictionary pannelFabDictionary;  // "PanelFab"
    FabDictionary uiFabDictionary;      // "UIFab"
    FabDictionary gameFabDictionary;    // "GameFab"
    FabDictionary tempoFabDictionary;   // "TempoFab"

    // Loads every asset carrying the label as one batch and stores each template under its name
    // in loader order. A label outside the four stores nothing. A failed batch fails the task.
    engine::Task<bool> LoadFabFolderByLabel(std::string folderLabel);
    // The stored template; null for a label outside the four. Throws std::out_of_range for a name
    // the label's dictionary does not hold.
    engine::Node* GetFabByName(std::string_view folderLabel, std::string_view fabName);
    // Whether the label's dictionary holds a template of that name.
    bool HasFab(std::string_view folderLabel, std::string_view fabName);
    void ClearDictionary(std::string_view folderLabel);
    // Every template of the label in dictionary order; throws for a label outside the four.
    std::vector<engine::Node*> GetDictionaryValues(std::string_view folderLabel);

private:
    friend class framework::Singleton<FabManager>;
    FabManager() = default;
    FabDictionary* DictionaryOf(std::string_view folderLabel);
};

}  // namespace lumo
