// A list that never allocates and drops what it has no room for.
#pragma once

#include <algorithm>
#include <array>

namespace qv::face {

// Keeps up to Capacity items inside the object itself: size_ counts those in use, and add()
// ignores an item once the array is full, without telling the caller.
template <typename T, int Capacity>
class BoundedList {
public:
    int size() const { return size_; }
    bool empty() const { return size_ == 0; }
    void clear() { size_ = 0; }
    void truncate(int count) { size_ = std::clamp(count, 0, size_); }

    void add(const T& item)
    {
        if (size_ < Capacity)
            items_[size_++] = item;
    }

    T& operator[](int index) { return items_[index]; }
    const T& operator[](int index) const { return items_[index]; }
    // Needs a list that is not empty, since it reads the item before index size_.
    const T& back() const { return items_[size_ - 1]; }
    T* begin() { return items_.data(); }
    T* end() { return begin() + size_; }
    const T* begin() const { return items_.data(); }
    const T* end() const { return begin() + size_; }

private:
    std::array<T, Capacity> items_{};
    int size_ = 0;
};

} // namespace qv::face
