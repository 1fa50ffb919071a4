#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace lumo {

class Base64Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Standard Base64 (A-Z a-z 0-9 + /, '=' padding). Whitespace between characters is ignored, as
// exporters wrap long lines; anything else that is not in the alphabet, a length that is not a
// multiple of four, or misplaced padding throws Base64Error naming the fault.
std::string DecodeBase64(std::string_view text);
std::string EncodeBase64(std::string_view bytes);

}  // namespace lumo
