#pragma once

#include <array>
#include <cstddef>
#include <utility>
#include <vector>

namespace engine {

// A list gathered for one pass and dropped after it (the handlers of one node, say): the first N
// items are held in place, so the usual few cost no allocation; more go to the heap.
template <class T, std::size_t N>
class SmallList {
public:
    void push_back(T item) {
        if (size_ < N) inPlace_[size_] = std::move(item);
        else more_.push_back(std::move(item));
        ++size_;
    }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T& operator[](std::size_t i) { return i < N ? inPlace_[i] : more_[i - N]; }

    template <class F>
    void ForEach(F&& f) {
        for (std::size_t i = 0; i < size_; ++i) f((*this)[i]);
    }

private:
    std::array<T, N> inPlace_{};
    std::vector<T> more_;
    std::size_t size_ = 0;
};

}  // namespace engine
