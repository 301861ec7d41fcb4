// The rights and server switches as the post-login downloads deliver them, for the menu tests.
#pragma once
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include "core/useroptions.h"

// Only these rights: the record's leading -1 says a list follows.
inline void SetRights(std::initializer_list<int> rights)
{
    std::string record(4, '\0');
    int32_t none = -1;
    memcpy(&record[0], &none, 4);
    for (int right : rights)
        record += std::to_string(right) + ",";
    record += '\0';
    CRightList::GetInstance().SetFromServer(record.data(), record.size());
}

inline void GrantAllRights()
{
    int32_t all = 0;
    CRightList::GetInstance().SetFromServer(&all, sizeof(all));
}

inline void SetSwitches(uint32_t mask) { CServerSwitches::GetInstance().SetFromServer(&mask, sizeof(mask)); }
