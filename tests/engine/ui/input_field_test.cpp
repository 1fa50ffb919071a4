/*
 * Drives a text input field through queued pointer, text and key input, the way a running game
 * would. Each helper queues its input and then steps the engine once, so the effects can be
 * checked as soon as it returns. The tests look at two sides of the field: its stored text, and
 * the text element on screen, which also carries the caret or the password bullets. Typed text and
 * edit keys reach the field that has the focus, so the tests tap it before they type.
 */
#include "engine/ui/input_field.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/builtin/builtin_components.h"
#include "engine/input/pointer_input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "test_support.h"

namespace {

using engine::Node;
using engine::input::PointerInput;
using engine::ui::EditKey;
using engine::ui::EventSystem;
using engine::ui::InputField;
using glm::vec2;

// A canvas with a field (box, "Text", "Placeholder") above the middle and a plain image below it.
class InputFieldTest : public lumo::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::RegisterEngineComponents();
        PointerInput::Instance().Install(eng());
        Node* canvas = Node::Create("Canvas");
        canvas->AddComponent<engine::ui::RectTransform>();
        canvas->AddComponent<engine::ui::Canvas>();
        canvas->AddComponent<engine::ui::CanvasScaler>();
        box = Element(canvas, "Field", {0, 200}, {600, 120});
        box->AddComponent<engine::ui::Image>();
        shown = Element(box, "Text", {0, 0}, {560, 90})->AddComponent<engine::ui::Text>();
        Element(box, "Placeholder", {0, 0}, {560, 90})->AddComponent<engine::ui::Text>()->text = "Code";
        field = box->AddComponent<InputField>();
        Element(canvas, "Other", {0, -200}, {600, 120})->AddComponent<engine::ui::Image>();
        // One step before the first test input lets the new canvas and its elements go through a
        // frame.
        Step();
    }
    static Node* Element(Node* parent, const char* name, vec2 at, vec2 size) {
        Node* n = Node::Create(name, parent);
        auto* rt = n->AddComponent<engine::ui::RectTransform>();
        rt->anchoredPosition = at;
        rt->sizeDelta = size;
        return n;
    }
    // Press and release are queued before the same step, so a whole tap is handled within one
    // frame.
    void Tap(vec2 at) {
        PointerInput::Instance().QueuePress(0, at);
        PointerInput::Instance().QueueRelease(0, at);
        Step();
    }
    void Type(const std::string& s) {
        PointerInput::Instance().QueueText(s);
        Step();
    }
    void Key(EditKey k) {
        PointerInput::Instance().QueueEditKey(static_cast<int>(k));
        Step();
    }
    bool PlaceholderShown() const { return box->Find("Placeholder")->activeSelf(); }

    // 1080 x 1920 screen: one canvas unit is one pixel, y flipped about the middle.
    const vec2 onField{540.0f, 760.0f};
    // The element sits at y = -200 with y up, and the screen has y down, so it is 1920 / 2 + 200 =
    // 1160; the field at +200 is at 760 in the same way.
    const vec2 onOther{540.0f, 1160.0f};
    Node* box = nullptr;
    engine::ui::Text* shown = nullptr;
    InputField* field = nullptr;
};

TEST_F(InputFieldTest, ATapGivesTheFocusAndAPressElsewhereTakesItAway) {
    Type("lost");  // no field has the focus: typing goes nowhere
    EXPECT_EQ(field->text, "");
    EXPECT_TRUE(PlaceholderShown());

    Tap(onField);
    ASSERT_EQ(EventSystem::Instance().focusedField(), field);
    EXPECT_FALSE(PlaceholderShown());
    EXPECT_EQ(shown->text, "|") << "the caret";
    Type("ab");
    Type("c");
    EXPECT_EQ(field->text, "abc");
    EXPECT_EQ(shown->text, "abc|");

    Tap(onOther);
    EXPECT_EQ(EventSystem::Instance().focusedField(), nullptr);
    EXPECT_EQ(shown->text, "abc") << "no caret without the focus";
    Type("d");
    EXPECT_EQ(field->text, "abc");

    // Going inactive ends the editing too.
    Tap(onField);
    // The field has the focus again from the tap just before, so the null below comes from the
    // deactivation.
    box->SetActive(false);
    EXPECT_EQ(EventSystem::Instance().focusedField(), nullptr);
}

TEST_F(InputFieldTest, EditKeysWorkOnCharactersNotBytes) {
    Tap(onField);
    Type("a\u00e9\u4e2d");  // one, two and three bytes
    // The caret counts characters: the text is six bytes long, but the caret stands at 3.
    EXPECT_EQ(field->caret(), 3u);
    // The caret now stands between the second and third character. Backspace takes the two-byte
    // one before it and Delete the three-byte one after it, each as a whole.
    Key(EditKey::Left);
    EXPECT_EQ(shown->text, "a\u00e9|\u4e2d");
    Key(EditKey::Backspace);
    EXPECT_EQ(field->text, "a\u4e2d");
    Key(EditKey::Delete);
    EXPECT_EQ(field->text, "a");
    Key(EditKey::Home);
    Type("x");
    EXPECT_EQ(field->text, "xa");
    Key(EditKey::End);
    // The text is "xa", so two of these three presses empty it and the third meets an empty field.
    Key(EditKey::Backspace);
    Key(EditKey::Backspace);
    Key(EditKey::Backspace);  // nothing left: no change, no fault
    EXPECT_EQ(field->text, "");

    std::vector<std::string> submitted;
    field->onSubmit = [&](const std::string& s) { submitted.push_back(s); };
    Type("go");
    Key(EditKey::Submit);
    EXPECT_EQ(submitted, std::vector<std::string>{"go"});
}

TEST_F(InputFieldTest, TypedAndPastedTextIsFilteredAndLimited) {
    field->characterLimit = 5;
    Tap(onField);
    // A paste with a new line, a tab, a C1 control, a stray continuation byte and a cut sequence.
    Type("ab\ncd\t\u0085\x80\xe4\xb8");
    // The line break, the tab, the control and the broken bytes are dropped without ending the
    // paste: "cd" after the break still arrives. Four characters are left, one below the limit.
    EXPECT_EQ(field->text, "abcd");
    Type("\u4e2d\u6587");  // only one fits, whole
    EXPECT_EQ(field->text, "abcd\u4e2d");
    Type("z");
    EXPECT_EQ(field->text, "abcd\u4e2d") << "full";

    // Overlong forms and surrogates are no characters.
    field->characterLimit = 0;
    // The field was full at five characters; with the limit at 0 it accepts typing again.
    field->SetText("");
    Type("\xc0\xaf" "\xed\xa0\x80" "ok");
    EXPECT_EQ(field->text, "ok");
    // The second argument caps the result, so 10000 characters come back as 32.
    EXPECT_EQ(InputField::Filter(std::string(10000, 'x'), 32).size(), 32u);

    field->password = true;
    field->SetText("abc");
    // One bullet stands for each character, and the caret still shows because the field has kept
    // the focus since the tap.
    EXPECT_EQ(shown->text, "\u2022\u2022\u2022|");
}

}  // namespace
