/*
 * Keeps a one-line text and a caret counted in code points, and turns taps, typed text and edit
 * keys into changes of them. Typed text is filtered first, then inserted at the caret's byte
 * offset; typing and erasing end in Changed, which updates the children and then calls the
 * handler. Focus is held by the event system rather than here, so isFocused asks it each time.
 */
#include "engine/ui/input_field.h"

#include <algorithm>
#include <cstdint>

#include "engine/scene/fields.h"
#include "engine/scene/node.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/event_system.h"
#include "engine/ui/font_library.h"
#include "engine/ui/text.h"

namespace engine::ui {

namespace {

bool Printable(char32_t cp) {
    if (cp < 0x20 || cp == 0x7F) return false;
    if (cp >= 0x80 && cp <= 0x9F) return false;     // C1 controls
    if (cp == 0x2028 || cp == 0x2029) return false;  // line and paragraph separators
    return true;
}

// Byte offset of the `n`-th code point of a valid UTF-8 text (its size past the end).
std::size_t ByteOffset(std::string_view s, std::size_t n) {
    std::size_t i = 0;
    while (n > 0 && i < s.size()) {
        ++i;
        while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
        --n;
    }
    return i;
}

Text* ChildText(Node* node, const char* name) {
    Node* child = node->Find(name);
    return child ? child->GetComponent<Text>() : nullptr;
}

}  // namespace

std::string InputField::Filter(std::string_view in, std::size_t limit) {
    std::string out;
    std::size_t count = 0;
    const auto decoded = DecodeUtf8(in);
    // Counts only what is kept, so dropped characters use up none of the limit: "a", tab, "b", "c"
    // with limit 2 gives "ab".
    for (std::size_t k = 0; k < decoded.size() && (limit == 0 || count < limit); ++k) {
        const auto [start, cp] = decoded[k];
        const std::size_t end = k + 1 < decoded.size() ? decoded[k + 1].first : in.size();
        // A malformed byte decodes as U+FFFD on its own; a real U+FFFD takes three bytes.
        if ((cp == U'\uFFFD' && end - start == 1) || !Printable(cp)) continue;
        out.append(in.substr(start, end - start));
        ++count;
    }
    return out;
}

std::size_t InputField::CodePoints(std::string_view utf8) {
    return static_cast<std::size_t>(
        std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

void InputField::Fields(FieldVisitor& v) {
    v.Field("text", text);
    v.Field("characterLimit", characterLimit);
    v.Field("password", password);
    v.Field("interactable", interactable);
}

// A negative limit is raised to 0, meaning no limit; cast directly to an unsigned size it would
// become a huge number.
void InputField::Awake() {
    // Whatever the template holds goes through the same rules as typed text.
    text = Filter(text, static_cast<std::size_t>(std::max(characterLimit, 0)));
    caret_ = CodePoints(text);
    Refresh();
}

void InputField::OnDisable() { Blur(); }

void InputField::OnDestroy() { Blur(); }

void InputField::OnPointerClick(const PointerEventData& data) {
    if (data.button != InputButton::Left || !interactable || !CanvasGroup::InteractableFor(node())) return;
    Focus();
}

bool InputField::isFocused() const {
    return EventSystem::HasInstance() && EventSystem::Instance().focusedField() == this;
}

void InputField::Focus() {
    if (!isActiveAndEnabled()) return;
    caret_ = CodePoints(text);
    EventSystem::Instance().SetFocusedField(this);
}

void InputField::Blur() {
    // Clears the focus only when this field holds it, so disabling one field leaves another's
    // focus alone.
    if (isFocused()) EventSystem::Instance().SetFocusedField(nullptr);
}

bool InputField::Insert(std::string_view utf8) {
    const std::size_t have = CodePoints(text);
    // Limit 10 with 8 characters leaves room for 2. Text already over the limit leaves 0, as the
    // min keeps the unsigned subtraction from wrapping.
    const std::size_t room =
        characterLimit > 0 ? static_cast<std::size_t>(characterLimit) - std::min(have, std::size_t(characterLimit)) : 0;
    // Filter reads 0 as no limit, so a full field has to return here.
    if (characterLimit > 0 && room == 0) return false;
    const std::string add = Filter(utf8, room);
    if (add.empty()) return false;
    // text is public and may have been shortened since the caret was set.
    caret_ = std::min(caret_, have);
    text.insert(ByteOffset(text, caret_), add);
    caret_ += CodePoints(add);
    Changed();
    return true;
}

void InputField::Edit(EditKey key) {
    const std::size_t have = CodePoints(text);
    caret_ = std::min(caret_, have);
    switch (key) {
    case EditKey::Backspace:
        if (caret_ == 0) return;
        {
            // Caret positions are characters but erase wants bytes: in "aé" with the caret at 2
            // the offsets are 1 and 3, so both bytes of the "é" go.
            const std::size_t from = ByteOffset(text, caret_ - 1);
            text.erase(from, ByteOffset(text, caret_) - from);
        }
        --caret_;
        Changed();
        return;
    case EditKey::Delete:
        if (caret_ >= have) return;
        {
            const std::size_t from = ByteOffset(text, caret_);
            text.erase(from, ByteOffset(text, caret_ + 1) - from);
        }
        Changed();
        return;
    case EditKey::Left:
        if (caret_ > 0) --caret_;
        break;
    case EditKey::Right:
        if (caret_ < have) ++caret_;
        break;
    case EditKey::Home: caret_ = 0; break;
    case EditKey::End: caret_ = have; break;
    case EditKey::Submit:
        if (onSubmit) {
            const std::string copy = text;  // the handler may change or destroy the field
            onSubmit(copy);
        }
        return;
    }
    Refresh();
}

// Does not call onValueChanged, so a handler can correct the text through here without being
// called again.
void InputField::SetText(std::string_view value) {
    text = Filter(value, static_cast<std::size_t>(std::max(characterLimit, 0)));
    caret_ = CodePoints(text);
    Refresh();
}

std::string InputField::DisplayText() const {
    std::string shown;
    if (password) {
        for (std::size_t i = 0, n = CodePoints(text); i < n; ++i) shown += kMask;
    } else {
        shown = text;
    }
    if (isFocused()) {
        const std::size_t at = std::min(caret_, CodePoints(text));
        // The mask has one bullet per character, so the caret count fits both forms, but the byte
        // offset must be measured in shown: caret 2 in "añb" is byte 3 as plain text and byte 6 in
        // three-byte bullets.
        shown.insert(ByteOffset(shown, at), kCaret);
    }
    return shown;
}

void InputField::Refresh() {
    if (Text* t = ChildText(node(), "Text")) t->text = DisplayText();
    if (Node* placeholder = node()->Find("Placeholder")) placeholder->SetActive(text.empty() && !isFocused());
}

void InputField::Changed() {
    Refresh();
    // Runs once the children are up to date, and on a copy, so the argument stays the same if the
    // handler changes text.
    if (onValueChanged) {
        const std::string copy = text;
        onValueChanged(copy);
    }
}

}  // namespace engine::ui
