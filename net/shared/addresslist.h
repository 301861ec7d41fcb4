#pragma once
#include <winsock2.h>
#include <windows.h>
#include <cstdint>
#include <string>
#include <vector>
#include "netrecords.h"

using AddressList = std::vector<std::string>;

// B, then C (when set and not B), then A (when not B); the directory server's own text, when it
// stands later in the list, is moved to the front. Record texts are read within their fields, so an
// unterminated one cannot run over; empty texts are left out (they cannot be connected to).
void BuildAddressList(AddressList& list, const SvrRecord& record, const char* host);

// Tries the addresses in order (5000 ms each) until one connects or the stop event is set.
// 0 and the socket, else 1 (all failed, empty list, or stop asked for).
int ConnectFirstAddress(SOCKET& sock, const AddressList& list, uint16_t port, HANDLE stopEvent);

// Makes sure the record's texts end inside their fields before anyone reads them as C texts.
void TerminateRecordTexts(SvrRecord& record);
