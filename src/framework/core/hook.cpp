/*
 * Keeps the subscribers in a shared list that is copied on write. A raise holds a second reference
 * while it walks, and Writable reads that count to decide whether Add and Remove may change the
 * list in place.
 */
#include "framework/core/hook.h"

#include <exception>

#include <spdlog/spdlog.h>

namespace framework {

std::vector<Callback>& Hook::Writable() {
    // A raise in progress holds the list too: leave its snapshot alone and write a copy.
    if (!_list)
        _list = std::make_shared<std::vector<Callback>>();
    else if (_list.use_count() > 1)
        _list = std::make_shared<std::vector<Callback>>(*_list);
    return *_list;
}

void Hook::Add(Callback callback) { Writable().push_back(callback); }

void Hook::Remove(Callback callback) {
    if (!_list) return;
    // Searching from the back makes A, B, A minus A come out as A, B.
    for (std::size_t i = _list->size(); i-- > 0;) {
        if ((*_list)[i] == callback) {
            // Writable may switch to a copy, but the order is the same, so the index still fits
            // where an iterator would not.
            auto& list = Writable();
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

void Hook::Raise() {
    if (!HasSubscribers()) return;
    const std::shared_ptr<std::vector<Callback>> snapshot = _list;
    for (const Callback& callback : *snapshot) {
        try {
            callback();
        } catch (const std::exception& e) {
            spdlog::error("hook callback failed: {}", e.what());
        } catch (...) {
            spdlog::error("hook callback failed with a non-standard exception");
        }
    }
}

}  // namespace framework
