#pragma once

#include <stdexcept>
#include <string>

namespace engine {

// A clip that cannot be decoded; the message names the clip (file or asset) and what is wrong.
class AudioError : public std::runtime_error {
public:
    AudioError(const std::string& clip, const std::string& reason)
        : std::runtime_error("audio clip \"" + clip + "\": " + reason) {}
};

}  // namespace engine
