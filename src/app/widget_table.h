#pragma once

#include <QObject>
#include <unordered_map>

// Data of our own kept beside widgets, found by address. A dynamic property would be found by
// name after a walk through every property the class declares, and the docking layout asks
// for these on every pass over the window, many times while it is built.
template <class T>
class WidgetTable {
public:
    // Made once and never destroyed: a widget may outlive any static.
    static WidgetTable& instance() {
        static auto* table = new WidgetTable;
        return *table;
    }
    const T* find(const QObject* o) const {
        const auto it = map_.find(o);
        return it == map_.end() ? nullptr : &it->second;
    }
    // The entry for o, made empty on first use and dropped when o is destroyed.
    T& at(QObject* o) {
        const auto [it, fresh] = map_.try_emplace(o);
        if (fresh) QObject::connect(o, &QObject::destroyed, [this, o] { map_.erase(o); });
        return it->second;
    }

private:
    std::unordered_map<const QObject*, T> map_;
};
