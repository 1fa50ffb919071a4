#pragma once

#include <stdexcept>

namespace engine {

// Unusable asset data or a failed asset load. Messages name the file (and the node, where there is
// one) so a content creator can find the fault.
class AssetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace engine
