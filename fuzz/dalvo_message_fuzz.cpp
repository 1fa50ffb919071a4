// A text from the native side, as DalvoReceive reads it, and then as the pay and gift bodies.
// Every input is either read or refused with a reason; a throw, a crash or a reason-less refusal
// is a fault.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/dalvo_message.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto check = [](bool read, const std::string& error) {
        if (!read && error.empty()) std::abort();
    };
    std::string error;
    const auto message = lumo::ParseDalvoMessage(text, error);
    check(message.has_value(), error);
    error.clear();
    check(lumo::ParsePayBody(message ? message->msg : text, error).has_value(), error);
    error.clear();
    check(lumo::ParseGiftBody(message ? message->msg : text, error).has_value(), error);
    (void)lumo::LogExcerpt(text);
    return 0;
}
