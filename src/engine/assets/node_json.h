#pragma once

#include <memory>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/assets/asset_error.h"
#include "engine/scene/node.h"

namespace engine {

// Node trees as JSON, the format of scene and template files. One node is an object:
//
//   {"name": "Road",                 required, non-empty, no '/'
//    "active": true, "tag": "Untagged", "layer": 0 (0..31),
//    "position": [x, y, z], "rotation": [x, y, z] (Euler degrees), "scale": [x, y, z],
//    "components": [{"type": "RegisteredName", "enabled": true, "fields": {"Speed": 3, ...}}],
//    "children": [node, ...]}
//
// A component's serialised fields sit in their own "fields" object, so a field can never clash
// with "type" or "enabled". Every key is checked: an unknown key, an unknown component type or
// field, or a value of the wrong type is an AssetError naming the file and the node path.
constexpr int kMaxNodeDepth = 64;

// Builds a tree outside every scene; no component hook runs. `source` names the file in errors.
std::unique_ptr<Node> NodeFromJson(const nlohmann::json& json, std::string_view source);

// The inverse of NodeFromJson. A component without a registered type name cannot be written and
// raises AssetError rather than being dropped silently.
nlohmann::json NodeToJson(const Node& node);

}  // namespace engine
