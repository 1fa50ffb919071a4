#pragma once

#include "engine/scene/node.h"

namespace lumo {

// Pieces bent along a road curve carry their cross-section as a MeshFilter beside the SplineMesh;
// this hands the filter's mesh to the SplineMesh as its source (a node without either is left as
// it is).
void UseFilterAsCurveSource(engine::Node& node);

}  // namespace lumo
