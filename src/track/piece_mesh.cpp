/*
 * Passes a node's filter mesh to its spline mesh; a filter with no mesh leaves the existing source
 * alone.
 */
#include "track/piece_mesh.h"

#include "engine/render/mesh_filter.h"
#include "engine/spline/spline_mesh.h"

namespace lumo {

void UseFilterAsCurveSource(engine::Node& node) {
    auto* curveMesh = node.GetComponent<engine::SplineMesh>();
    auto* filter = node.GetComponent<engine::MeshFilter>();
    if (curveMesh && filter && filter->sharedMesh()) curveMesh->SetSourceMesh(filter->sharedMesh());
}

}  // namespace lumo
