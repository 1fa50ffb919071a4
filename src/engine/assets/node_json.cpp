/*
 * Turns JSON objects into detached node trees and writes node trees back as JSON. Reading goes
 * through Builder, which creates the root outside any scene and fills nodes recursively, passing
 * down a slash-joined path for its error messages. Components are created by type name through
 * ComponentRegistry. Reading and writing both go through the component's own Fields method, with a
 * reader or a writer as the visitor, so one list of fields serves loading, saving and the check
 * for unknown names.
 */
#include "engine/assets/node_json.h"

#include <cmath>
#include <string>

#include "engine/math/math.h"
#include "engine/scene/fields.h"
#include "engine/scene/registry.h"

namespace engine {

using nlohmann::json;

namespace {

class Builder {
public:
    explicit Builder(std::string_view source) : source_(source) {}

    // The root has no parent path, so NameOf reports faults in its name under "(root)". Depth
    // counts from 1 here, so a node on level 64 is accepted and one on level 65 is refused.
    std::unique_ptr<Node> Build(const json& j) {
        auto root = Node::CreateDetached(NameOf(j, ""));
        Fill(*root, j, root->name(), 1);
        return root;
    }

private:
    [[noreturn]] void Fail(std::string_view path, const std::string& what) const {
        throw AssetError(std::string(source_) + ": node " + std::string(path) + ": " + what);
    }

    // The name is read before the node exists, so errors about it use the parent's path.
    std::string NameOf(const json& j, const std::string& parentPath) const {
        // For a child of "Game/Road" that has no usable name, the message says
        // "Game/Road/(unnamed)".
        std::string where = parentPath.empty() ? "(root)" : parentPath + "/(unnamed)";
        if (!j.is_object()) Fail(where, "must be an object");
        auto it = j.find("name");
        if (it == j.end()) Fail(where, "has no \"name\"");
        if (!it->is_string() || it->get_ref<const std::string&>().empty())
            Fail(where, "\"name\" must be a non-empty string");
        const auto& name = it->get_ref<const std::string&>();
        // Fill joins names with '/' to form paths, so a slash inside a name would make the paths
        // in messages ambiguous.
        if (name.find('/') != std::string::npos) Fail(where, "name \"" + name + "\" must not contain '/'");
        return name;
    }

    // Integers are accepted as well as fractions, since is_number covers both. The key is passed
    // in only for the message.
    glm::vec3 Vec3(const json& v, std::string_view key, const std::string& path) const {
        if (!v.is_array() || v.size() != 3) Fail(path, "\"" + std::string(key) + "\" must be an array of 3 numbers");
        glm::vec3 out;
        for (int i = 0; i < 3; ++i) {
            if (!v[i].is_number()) Fail(path, "\"" + std::string(key) + "\" must be an array of 3 numbers");
            out[i] = v[i].get<float>();
        }
        return out;
    }

    // Applies the node's own keys first, then builds the children in array order, then sets the
    // active flag. A fault at any level throws out of the whole recursion, so Build returns either
    // a complete tree or nothing.
    void Fill(Node& node, const json& j, const std::string& path, int depth) {
        if (depth > kMaxNodeDepth) Fail(path, "nesting deeper than " + std::to_string(kMaxNodeDepth) + " levels");
        bool active = true;
        // nlohmann::json keeps object keys sorted, so they arrive alphabetically and not in file
        // order: components are added before layer, position or tag is set. Code that runs here
        // must not count on the order in the file.
        for (auto& [key, v] : j.items()) {
            if (key == "name") {
            } else if (key == "active") {
                if (!v.is_boolean()) Fail(path, "\"active\" must be true or false");
                active = v.get<bool>();
            } else if (key == "tag") {
                if (!v.is_string()) Fail(path, "\"tag\" must be a string");
                node.SetTag(v.get<std::string>());
            } else if (key == "layer") {
                // The range is tested on the wide integer before narrowing to int, so 4294967296
                // is refused and cannot wrap to layer 0.
                if (!v.is_number_integer() || v.get<long long>() < 0 || v.get<long long>() > 31)
                    Fail(path, "\"layer\" must be an integer from 0 to 31");
                node.SetLayer(v.get<int>());
            } else if (key == "position") {
                node.SetLocalPosition(Vec3(v, key, path));
            } else if (key == "rotation") {
                node.SetLocalRotation(math::Euler(Vec3(v, key, path)));
            } else if (key == "scale") {
                node.SetLocalScale(Vec3(v, key, path));
            } else if (key == "components") {
                if (!v.is_array()) Fail(path, "\"components\" must be an array");
                for (auto& c : v) AddComponent(node, c, path);
            } else if (key == "children") {
                // Only the shape is checked here. The children are built after the loop, once this
                // node's own keys have been applied.
                if (!v.is_array()) Fail(path, "\"children\" must be an array");
            } else {
                Fail(path, "unknown key \"" + key + "\"");
            }
        }
        if (auto it = j.find("children"); it != j.end()) {
            for (auto& c : *it) {
                // The name is checked with the parent's path before the child is created; from
                // then on messages use the child's own path.
                Node* child = Node::Create(NameOf(c, path), &node);
                Fill(*child, c, path + "/" + child->name(), depth + 1);
            }
        }
        // Set last, once components and children are in place. Without an "active" key the node is
        // set active.
        node.SetActive(active);
    }

    // Creates the component, checks and reads its fields, sets the enabled flag and only then
    // gives it to the node, so a component with a bad field is never attached.
    void AddComponent(Node& node, const json& c, const std::string& path) {
        if (!c.is_object()) Fail(path, "each component must be an object");
        auto type = c.find("type");
        if (type == c.end() || !type->is_string()) Fail(path, "a component has no \"type\" string");
        const auto& typeName = type->get_ref<const std::string&>();
        auto component = ComponentRegistry::Instance().Create(typeName);
        if (!component) Fail(path, "unknown component type \"" + typeName + "\"");
        const std::string where = "component \"" + typeName + "\": ";

        bool enabled = true;
        for (auto& [key, v] : c.items()) {
            if (key == "type") {
            } else if (key == "enabled") {
                if (!v.is_boolean()) Fail(path, where + "\"enabled\" must be true or false");
                enabled = v.get<bool>();
            } else if (key == "fields") {
                if (!v.is_object()) Fail(path, where + "\"fields\" must be an object");
            } else {
                Fail(path, where + "unknown key \"" + key + "\"");
            }
        }
        if (auto fields = c.find("fields"); fields != c.end()) {
            // The writer's output names every serialised field, which catches misspelt ones.
            JsonFieldWriter known;
            // Runs on the freshly created component, so the writer collects default values; only
            // the names matter here.
            component->Fields(known);
            for (auto& [key, v] : fields->items())
                if (!known.result().contains(key)) Fail(path, where + "unknown field \"" + key + "\"");
            // A component may refuse a value with std::invalid_argument, as AudioChannel does for
            // a pitch that is not finite. It is turned into an AssetError so that the message
            // gains the file, node and component.
            try {
                JsonFieldReader reader(*fields);
                component->Fields(reader);
            } catch (const std::invalid_argument& e) {
                Fail(path, where + e.what());
            }
        }
        component->SetEnabled(enabled);
        node.AddComponent(std::move(component));
    }

    // A view, not a copy: the caller's text must outlive the Builder, which here lives only for
    // the call in NodeFromJson.
    std::string_view source_;
};

// Rounded to 1e-4 degrees so that files stay readable and a read-write cycle is stable.
json EulerJson(const glm::vec3& degrees) {
    json out = json::array();
    for (int i = 0; i < 3; ++i) {
        // For example, 45.00003 scales to 450000.3, rounds to 450000 and is written as 45.
        double r = std::round(static_cast<double>(degrees[i]) * 1e4) / 1e4;
        // Rounding can reach a full turn: 359.99998 becomes 360 and is then written as 0.
        if (r >= 360.0) r -= 360.0;
        out.push_back(r + 0.0);  // no "-0.0" in files
    }
    return out;
}

}  // namespace

std::unique_ptr<Node> NodeFromJson(const json& j, std::string_view source) { return Builder(source).Build(j); }

// Writes every key, defaults included, and recurses through the children in order. An unregistered
// component at any depth throws, so the caller never gets a partial tree.
json NodeToJson(const Node& node) {
    auto vec3 = [](const glm::vec3& v) { return json::array({v.x, v.y, v.z}); };
    json out = json::object();
    out["name"] = node.name();
    out["active"] = node.activeSelf();
    out["tag"] = node.tag();
    out["layer"] = node.layer();
    out["position"] = vec3(node.localPosition());
    out["rotation"] = EulerJson(node.localEulerAngles());
    out["scale"] = vec3(node.localScale());
    json components = json::array();
    for (std::size_t i = 0; i < node.componentCount(); ++i) {
        Component* c = node.component(i);
        // The type name is what Builder looks up when reading, so a component without one could
        // not be created again.
        if (c->TypeName().empty())
            throw AssetError("node " + node.name() + ": a component of an unregistered type cannot be saved");
        JsonFieldWriter writer;
        // Fields may write values back as well as report them, as AudioChannel's does, so saving
        // can call a component's setters.
        c->Fields(writer);
        // A braced list of pairs that start with strings becomes a JSON object, so each component
        // adds one object to the array.
        components.push_back({{"type", std::string(c->TypeName())}, {"enabled", c->enabled()}, {"fields", writer.result()}});
    }
    out["components"] = std::move(components);
    json children = json::array();
    for (std::size_t i = 0; i < node.childCount(); ++i) children.push_back(NodeToJson(*node.child(i)));
    out["children"] = std::move(children);
    return out;
}

}  // namespace engine
