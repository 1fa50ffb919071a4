#pragma once

#include <stdexcept>
#include <string>

namespace engine {

// Bytes that are not a picture; the message names where they came from and what is wrong.
class ImageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace engine
