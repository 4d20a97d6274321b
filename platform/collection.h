// The collection of the document models (NF-e, CF-e, events): items keep
// their address as the collection grows, so callers may hold the reference
// that Add returns.
#pragma once

#include <concepts>
#include <deque>
#include <memory>

#include "platform/errors.h"

namespace pdv {

template <class T>
class TCollection {
  public:
    TCollection() = default;
    TCollection(const TCollection& o) { *this = o; }
    TCollection& operator=(const TCollection& o) {
        if (this != &o) {
            Clear();
            for (const auto& p : o.items_) items_.push_back(std::make_unique<T>(*p));
        }
        return *this;
    }
    TCollection(TCollection&&) noexcept = default;
    TCollection& operator=(TCollection&&) noexcept = default;

    // A new item with its class defaults, appended at the end.
    T& Add() {
        items_.push_back(std::make_unique<T>());
        return *items_.back();
    }
    // A new item inserted at `index` (0..Count).
    T& Insert(int index) {
        if (index < 0 || index > Count()) throw EListError(index);
        auto it = items_.insert(items_.begin() + index, std::make_unique<T>());
        return **it;
    }
    T& GetItem(int index) { return *items_.at(Check(index)); }
    const T& GetItem(int index) const { return *items_.at(Check(index)); }
    T& operator[](int index) { return GetItem(index); }
    const T& operator[](int index) const { return GetItem(index); }
    // Copies `value` into the slot at `index`; the slot keeps its address.
    void SetItem(int index, const T& value) { *items_.at(Check(index)) = value; }
    void Delete(int index) { items_.erase(items_.begin() + Check(index)); }
    int Count() const { return static_cast<int>(items_.size()); }
    bool Empty() const { return items_.empty(); }
    void Clear() { items_.clear(); }

    // Same count and equal items in the same order.
    friend bool operator==(const TCollection& a, const TCollection& b) requires std::equality_comparable<T> {
        if (a.Count() != b.Count()) return false;
        for (std::size_t i = 0; i < a.items_.size(); ++i)
            if (!(*a.items_[i] == *b.items_[i])) return false;
        return true;
    }

    template <class P>
    struct Iter {
        P it;
        auto& operator*() const { return **it; }
        auto* operator->() const { return &**it; }
        Iter& operator++() {
            ++it;
            return *this;
        }
        bool operator!=(const Iter& o) const { return it != o.it; }
        bool operator==(const Iter& o) const { return it == o.it; }
    };
    auto begin() { return Iter<typename Store::iterator>{items_.begin()}; }
    auto end() { return Iter<typename Store::iterator>{items_.end()}; }
    auto begin() const { return Iter<typename Store::const_iterator>{items_.begin()}; }
    auto end() const { return Iter<typename Store::const_iterator>{items_.end()}; }

  private:
    using Store = std::deque<std::unique_ptr<T>>;
    std::size_t Check(int index) const {
        if (index < 0 || index >= Count()) throw EListError(index);
        return static_cast<std::size_t>(index);
    }
    Store items_;
};

}  // namespace pdv
