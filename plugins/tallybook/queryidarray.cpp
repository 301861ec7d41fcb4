/*
 * Swaps a heap-held byte array through one atomic pointer; the address from Put is valid until the
 * next Put or Release.
 */
#include "queryidarray.h"

CQueryIdArray::CQueryIdArray() : m_pBytes(nullptr) {}

CQueryIdArray::~CQueryIdArray() { Release(); }

const uint8_t* CQueryIdArray::Put(std::vector<uint8_t> bytes)
{
    std::vector<uint8_t>* fresh = new std::vector<uint8_t>(std::move(bytes));
    // A query reads a valid address even for no ids.
    if (fresh->empty())
        fresh->reserve(1);
    delete m_pBytes.exchange(fresh);
    return fresh->data() ? fresh->data() : reinterpret_cast<const uint8_t*>("");
}

bool CQueryIdArray::Release()
{
    std::vector<uint8_t>* old = m_pBytes.exchange(nullptr);
    // Deleting null does nothing, so a repeated Release just returns false.
    delete old;
    return old != nullptr;
}
