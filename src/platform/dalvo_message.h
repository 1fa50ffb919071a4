#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumo {

// One message from the native side: {"type": CODE, "msg": "..."}.
struct DalvoMessage {
    std::int32_t type = 0;
    std::string msg;
};
struct PayBody {
    std::int32_t payResult = 0;
    std::string productId, orderId;
};
struct GiftBody {
    std::int32_t propNumber = 0;
    std::string propType, msg;
};

// The longest text taken from the native side; longer ones are dropped unread.
inline constexpr std::size_t kMaxDalvoMessageBytes = 64 * 1024;

// A JSON object with "type" (a number, or a string, holding a decimal integer of 32 bits) and
// "msg" (a string). On failure `error` says what is wrong and the result is empty.
std::optional<DalvoMessage> ParseDalvoMessage(std::string_view text, std::string& error);
// The pay body: "payResult" (an integer, or a string holding one), "productId", "orderId".
std::optional<PayBody> ParsePayBody(std::string_view text, std::string& error);
// The gift body: "propNumber" (an integer, or a string holding one), "propType", "msg".
std::optional<GiftBody> ParseGiftBody(std::string_view text, std::string& error);
// A short, printable excerpt of a text from the native side, for the log.
std::string LogExcerpt(std::string_view text);
// The pay body sent with Pay (2).
std::string PayMessage(std::int32_t price, std::string_view productId, std::string_view productName,
                       std::string_view productDesc);

}  // namespace lumo
