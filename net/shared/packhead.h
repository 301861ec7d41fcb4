#pragma once
#include <cstddef>
#include <cstdint>

// Writing and checking the control header and the sub-packet header. Every check reads only the
// first 8 bytes of the header (CheckDatagramHead: 12, and only after checking `received`), so a
// caller must have at least that many bytes before it asks.

// Writes bytes 0..44: '#', 8, sequence, result 0, type, command, total, then at most 32 characters
// of the session and 0 at 44 (without a session only byte 12 is zeroed). Bytes 45..47 and the rest
// of the session field are left as they are: callers zero the packet first.
void FillPackHead(void* head, uint8_t type, uint16_t command, uint32_t total, const char* session, uint16_t sequence);
bool IsPackHead(const void* buffer);
bool CheckPackHead(const void* head, uint8_t type, uint16_t command);
// The datagram is at least a header and its total length equals the bytes received.
bool CheckDatagramHead(const void* head, size_t received);

uint8_t GetPackResult(const void* head);
uint32_t GetPackTotal(const void* head);
uint16_t GetPackSequence(const void* head);
uint16_t GetPackCommand(const void* head);

// "@@@dc", 0x40 | (kind & 0x3F), length; returns the length.
uint16_t FillSubPackHead(void* head, int kind, uint16_t length);
bool IsSubPackMark(const void* bytes);
// The low 6 bits of byte 5 as a signed 6-bit number.
int GetSubPackKind(const void* head);
uint16_t GetSubPackLength(const void* head);

// Little-endian access to wire bytes at any alignment.
uint16_t ReadU16(const void* p);
uint32_t ReadU32(const void* p);
void WriteU16(void* p, uint16_t v);
void WriteU32(void* p, uint32_t v);
