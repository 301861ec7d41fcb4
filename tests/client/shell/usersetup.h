#pragma once
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include "core/useroptions.h"

// The user information as the post-login download delivers it, for tests that need a user with
// given display flags or rights.
inline void SetDisplayFlags(std::initializer_list<int> set)
{
    uint8_t flags[CClientOptions::kFlagCount] = {};
    for (int index : set)
        flags[index] = 1;
    CClientOptions::GetInstance().SetFromServer(flags, sizeof(flags));
}

// A list of rights ("661,663"), not all of them.
inline void SetRights(const char* rights)
{
    std::string record(4, '\0');
    int32_t some = 1;
    memcpy(&record[0], &some, 4);
    record += rights;
    record.push_back('\0');
    CRightList::GetInstance().SetFromServer(record.data(), record.size());
}
