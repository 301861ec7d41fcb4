/*
 * Turns the address fields of a server record into a list and connects to the first entry that
 * answers. The order of the list is the order of the attempts, so an unreachable entry in front
 * delays the ones behind it.
 */
#include "addresslist.h"
#include "tcphelpers.h"
#include "textconv.h"

namespace {
std::string FieldText(const char* field, size_t size) { return std::string(field, BoundedLengthA(field, size)); }
}

void BuildAddressList(AddressList& list, const SvrRecord& record, const char* host)
{
    list.clear();
    const std::string a = FieldText(record.szAddrA, sizeof record.szAddrA);
    const std::string b = FieldText(record.szAddrB, sizeof record.szAddrB);
    const std::string c = FieldText(record.szAddrC, sizeof record.szAddrC);
    if (!b.empty())
        list.push_back(b);
    if (!c.empty() && c != b)
        list.push_back(c);
    if (!a.empty() && a != b)
        list.push_back(a);
    if (!host)
        return;
    // Starts at 1 because a match already in front needs no move. B, C, A with a host equal to A
    // becomes A, B, C.
    for (size_t i = 1; i < list.size(); ++i) {
        if (list[i] == host) {
            std::string own = list[i];
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            list.insert(list.begin(), own);
            break;
        }
    }
}

int ConnectFirstAddress(SOCKET& sock, const AddressList& list, uint16_t port, HANDLE stopEvent)
{
    for (const std::string& address : list) {
        // A zero wait only polls, so a stop is noticed between two attempts.
        if (stopEvent && WaitForSingleObject(stopEvent, 0) == WAIT_OBJECT_0)
            return 1;
        SOCKET s = INVALID_SOCKET;
        if (ConnectToHost(s, address.c_str(), port, 5000) == 0) {
            sock = s;
            return 0;
        }
    }
    return 1;
}

void TerminateRecordTexts(SvrRecord& record)
{
    // A text that fills its whole field loses its last character here.
    record.szAddrA[sizeof record.szAddrA - 1] = 0;
    record.szAddrB[sizeof record.szAddrB - 1] = 0;
    record.szAddrC[sizeof record.szAddrC - 1] = 0;
}
