#pragma once
#include <map>
#include <memory>
#include <vector>
#include "lock.h"

// Small positive integer ids for objects handed out through a C interface. A call finds its object
// and keeps it alive while it runs, even when another thread removes the id meanwhile.
template <typename T>
class CHandleTable {
public:
    // 0 when the table is full.
    int Add(std::shared_ptr<T> object)
    {
        CAutoLock guard(&m_lock);
        for (int tries = 0; tries < kMaxId; ++tries) {
            int id = m_nNext;
            m_nNext = m_nNext >= kMaxId ? 1 : m_nNext + 1;
            if (m_items.find(id) == m_items.end()) {
                m_items[id] = std::move(object);
                return id;
            }
        }
        return 0;
    }
    std::shared_ptr<T> Find(int id)
    {
        CAutoLock guard(&m_lock);
        auto it = m_items.find(id);
        return it == m_items.end() ? nullptr : it->second;
    }
    std::shared_ptr<T> Remove(int id)
    {
        CAutoLock guard(&m_lock);
        auto it = m_items.find(id);
        if (it == m_items.end())
            return nullptr;
        std::shared_ptr<T> object = std::move(it->second);
        m_items.erase(it);
        return object;
    }
    std::vector<std::shared_ptr<T>> RemoveAll()
    {
        CAutoLock guard(&m_lock);
        std::vector<std::shared_ptr<T>> all;
        for (auto& item : m_items)
            all.push_back(std::move(item.second));
        m_items.clear();
        return all;
    }
    size_t Count()
    {
        CAutoLock guard(&m_lock);
        return m_items.size();
    }

private:
    static constexpr int kMaxId = 0x7FFFFFF0;
    CLock m_lock;
    std::map<int, std::shared_ptr<T>> m_items;
    int m_nNext = 1;
};
