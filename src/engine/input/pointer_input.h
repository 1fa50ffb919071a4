#pragma once

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "engine/scene/engine.h"

namespace engine::input {

// Typed text and edit keys ride the same queue as the pointer, so a tap on a text field and the
// typing after it arrive in the order they were made.
enum class PointerEventKind { Press, Move, Release, Scroll, Text, EditKey };

struct PointerEvent {
    PointerEvent() = default;
    PointerEvent(PointerEventKind k, int id, glm::vec2 p) : kind(k), pointerId(id), position(p) {}
    PointerEvent(PointerEventKind k, int id, glm::vec2 p, glm::vec2 notches)
        : kind(k), pointerId(id), position(p), scroll(notches) {}
    // Text for the focused field, and an edit key (an engine::ui::EditKey) for it.
    static PointerEvent Typed(std::string utf8) {
        PointerEvent e;
        e.kind = PointerEventKind::Text;
        e.text = std::move(utf8);
        return e;
    }
    static PointerEvent Edit(int key) {
        PointerEvent e;
        e.kind = PointerEventKind::EditKey;
        e.editKey = key;
        return e;
    }

    PointerEventKind kind = PointerEventKind::Press;
    int pointerId = 0;
    glm::vec2 position{0.0f};  // screen pixels, origin top-left, y down
    glm::vec2 scroll{0.0f};    // Scroll only: the wheel's turn in notches (see PointerEventData)
    std::string text;          // Text: UTF-8 from the platform's text input (typed or pasted)
    int editKey = 0;           // EditKey: an engine::ui::EditKey
};

// The queue of pointer events that the interface event system takes at the start of every tick.
// Input devices and bots feed it alike, so a bot plays through the same path as a finger.
// A process service: made on first use, ended by the owner of the services.
class PointerInput final : public FramePass {
public:
    static PointerInput& Instance();
    static bool HasInstance();
    // Instance().Build() makes sure the service exists now.
    void Build() {}
    ~PointerInput() override;

    // Become `engine`'s input pass; events queued for an earlier engine are dropped.
    void Install(Engine& engine);

    // Safe from any thread; delivered in order at the next tick.
    void QueuePress(int pointerId, glm::vec2 position) { Queue({PointerEventKind::Press, pointerId, position}); }
    void QueueMove(int pointerId, glm::vec2 position) { Queue({PointerEventKind::Move, pointerId, position}); }
    void QueueRelease(int pointerId, glm::vec2 position) { Queue({PointerEventKind::Release, pointerId, position}); }
    void QueueScroll(int pointerId, glm::vec2 position, glm::vec2 notches) {
        Queue({PointerEventKind::Scroll, pointerId, position, notches});
    }
    // Text for the focused field, and an edit key (an engine::ui::EditKey) for it.
    void QueueText(std::string utf8) { Queue(PointerEvent::Typed(std::move(utf8))); }
    void QueueEditKey(int key) { Queue(PointerEvent::Edit(key)); }
    void Queue(const PointerEvent& event);
    std::size_t pendingCount() const;
    void Clear();

    // Delivers every event queued before this call; events queued by handlers wait for the next.
    void Run() override;

private:
    PointerInput() = default;
    mutable std::mutex mutex_;
    std::vector<PointerEvent> queue_;
    std::vector<PointerEvent> running_;
};

}  // namespace engine::input
