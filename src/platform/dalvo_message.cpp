/*
 * Checks and unpacks the JSON texts of the native side, and builds the one JSON body for payments.
 * The three Parse functions share a path: Object applies the size limit and parses, then the
 * member helpers pick out typed values. The first problem found fills `error` and ends the parse,
 * so a caller gets a complete struct or none. Pay and gift bodies are themselves JSON carried
 * inside the "msg" string of an outer message, hence the separate second parse.
 */
#include "platform/dalvo_message.h"

#include <charconv>

#include <nlohmann/json.hpp>

namespace lumo {

std::string LogExcerpt(std::string_view text) {
    constexpr std::size_t kShown = 160;
    std::string out;
    // Control characters, newlines included, become '?', so one text cannot spread over several
    // log lines. The cast matters where char is signed: bytes of 0x80 and above would otherwise
    // compare as negative and be replaced too. The limit counts bytes.
    for (char c : text.substr(0, kShown)) out += (static_cast<unsigned char>(c) < 0x20) ? '?' : c;
    if (text.size() > kShown) out += "...";
    return out;
}

namespace {

using Json = nlohmann::json;

// A decimal integer of 32 bits written as text: an optional minus and digits, nothing else.
std::optional<std::int32_t> DecimalInt(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value, 10);
    // `ptr` must reach the end, so "12a" is refused, as are "+5" and " 5", which from_chars does
    // not accept. 2147483648 is refused as out of range.
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

// A member holding an integer as a JSON number or as a string; `what` names it in the error.
std::optional<std::int32_t> IntegerMember(const Json& doc, const char* name, std::string& error) {
    const auto it = doc.find(name);
    if (it == doc.end()) {
        error = std::string("no \"") + name + "\"";
        return std::nullopt;
    }
    std::string text;
    if (it->is_string())
        text = it->get<std::string>();
    else if (it->is_number())
        text = it->dump();  // taken as text: 7.0 or 1e3 are no decimal integers
    else {
        error = std::string("\"") + name + "\" is neither a number nor a string";
        return std::nullopt;
    }
    // Both forms meet here: 7 and "7" each give 7, while 7.0 is dumped as "7.0" and stops at the
    // point.
    auto value = DecimalInt(text);
    if (!value) error = std::string("\"") + name + "\" (" + LogExcerpt(text) + ") is not a decimal integer of 32 bits";
    return value;
}

std::optional<std::string> StringMember(const Json& doc, const char* name, std::string& error) {
    const auto it = doc.find(name);
    if (it == doc.end()) {
        error = std::string("no \"") + name + "\"";
        return std::nullopt;
    }
    if (!it->is_string()) {
        error = std::string("\"") + name + "\" is not a string";
        return std::nullopt;
    }
    return it->get<std::string>();
}

std::optional<Json> Object(std::string_view text, std::string& error) {
    // Tested before parsing, so an oversized text costs no parsing work.
    if (text.size() > kMaxDalvoMessageBytes) {
        error = "a text of " + std::to_string(text.size()) + " bytes is over the limit of " +
                std::to_string(kMaxDalvoMessageBytes);
        return std::nullopt;
    }
    // With exceptions off, malformed text gives a discarded value, which is not an object; broken
    // JSON and a valid array therefore end in the same error.
    Json doc = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (!doc.is_object()) {
        error = "not a JSON object";
        return std::nullopt;
    }
    return doc;
}

}  // namespace

// The type is only checked to be an integer; whether it is a known code is left to the receiver.
std::optional<DalvoMessage> ParseDalvoMessage(std::string_view text, std::string& error) {
    auto doc = Object(text, error);
    if (!doc) return std::nullopt;
    auto type = IntegerMember(*doc, "type", error);
    if (!type) return std::nullopt;
    auto msg = StringMember(*doc, "msg", error);
    if (!msg) return std::nullopt;
    return DalvoMessage{*type, std::move(*msg)};
}

std::optional<PayBody> ParsePayBody(std::string_view text, std::string& error) {
    auto doc = Object(text, error);
    if (!doc) return std::nullopt;
    // The result code is passed on uninterpreted, and a body lacking either id is refused whole.
    auto code = IntegerMember(*doc, "payResult", error);
    if (!code) return std::nullopt;
    auto product = StringMember(*doc, "productId", error);
    if (!product) return std::nullopt;
    auto order = StringMember(*doc, "orderId", error);
    if (!order) return std::nullopt;
    return PayBody{*code, std::move(*product), std::move(*order)};
}

std::optional<GiftBody> ParseGiftBody(std::string_view text, std::string& error) {
    auto doc = Object(text, error);
    if (!doc) return std::nullopt;
    auto number = IntegerMember(*doc, "propNumber", error);
    if (!number) return std::nullopt;
    auto type = StringMember(*doc, "propType", error);
    if (!type) return std::nullopt;
    auto msg = StringMember(*doc, "msg", error);
    if (!msg) return std::nullopt;
    return GiftBody{*number, std::move(*type), std::move(*msg)};
}

std::string PayMessage(std::int32_t price, std::string_view productId, std::string_view productName,
                       std::string_view productDesc) {
    // ordered_json keeps the members in this order, where the plain json type would sort them by
    // key. dump() throws if a text is not valid UTF-8, so callers must pass UTF-8.
    nlohmann::ordered_json body = {{"Price", price},
                                   {"ProductId", productId},
                                   {"ProductName", productName},
                                   {"ProductDesc", productDesc}};
    return body.dump();
}

}  // namespace lumo
