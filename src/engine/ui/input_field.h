#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "engine/scene/component.h"
#include "engine/scene/registry.h"
#include "engine/ui/event_handlers.h"

namespace engine::ui {

class Text;

// Keys that edit a field rather than type into it.
enum class EditKey { Backspace, Delete, Left, Right, Home, End, Submit };

// A one-line text box. A tap on it gives it the keyboard focus (the event system's focused field,
// see EventSystem::focusedField); a press anywhere else takes the focus away. While it has the
// focus, the platform's text input (SDL text input events, the phone's on-screen keyboard) and the
// edit keys reach it, and a caret "|" stands at the insertion point.
//
// The content is `text`, at most `characterLimit` characters (code points; 0: no limit). Typed or
// pasted text keeps only printable characters: control characters (new lines, tabs) and bytes that
// are not UTF-8 are dropped, and what would pass the limit is cut at a character boundary.
//
// Children found by name: "Text" shows the content (each character as "•" for a `password`
// field), "Placeholder" shows while the content is empty and the field has no focus.
class InputField : public Component, public IPointerClickHandler {
public:
    LUMO_COMPONENT(InputField)

    static constexpr std::string_view kCaret = "|";
    static constexpr std::string_view kMask = "\u2022";

    std::string text;
    int characterLimit = 0;
    bool password = false;
    bool interactable = true;
    // After every change of `text` by typing, pasting or editing.
    std::function<void(const std::string&)> onValueChanged;
    // The Enter key, with the content.
    std::function<void(const std::string&)> onSubmit;

    void Fields(FieldVisitor& v) override;
    void Awake() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnPointerClick(const PointerEventData& data) override;

    bool isFocused() const;
    void Focus();
    void Blur();

    // Inserts at the caret what the platform typed or pasted (filtered as above). Returns whether
    // anything was inserted.
    bool Insert(std::string_view utf8);
    void Edit(EditKey key);
    // Replaces the content (cut to the limit, filtered) and puts the caret at its end.
    void SetText(std::string_view value);
    // The caret's place, in characters from the start.
    std::size_t caret() const { return caret_; }
    // What the "Text" child shows now.
    std::string DisplayText() const;
    // Shows the content, caret and placeholder as they stand (the event system calls it when the
    // focus moves).
    void Refresh();

    // Printable UTF-8 of `in`, at most `limit` code points (0: any number).
    static std::string Filter(std::string_view in, std::size_t limit);
    static std::size_t CodePoints(std::string_view utf8);

private:
    void Changed();

    std::size_t caret_ = 0;
};

}  // namespace engine::ui
