/*
 * Sends a fixed-size copy of the host's line table, all zeros when the pointer is null, and
 * reports the count read from the answer as a data event.
 */
#include "imaplineadd.h"
#include "imaptabdown.h"
#include <cstring>
#include <vector>
#include "ldglobals.h"
#include "linkdeskrecords.h"
#include "packhead.h"

CIMapLineAdd::CIMapLineAdd(const void* lineTable) : CIDirDown(6, 25)
{
    std::vector<uint8_t> table(CIMapTabDown::kLineBytes, 0);
    if (lineTable)
        memcpy(table.data(), lineTable, table.size());
    SetRequestBody(table.data(), table.size());
}

void CIMapLineAdd::OnAnswer(const uint8_t* body, uint32_t length)
{
    CallDown(LINKDESK_DOWN_DATA, static_cast<intptr_t>(CountAt(body, length, 0)));
}
