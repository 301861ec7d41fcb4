/*
 * Holds one command's datagram and turns the server's answer into the six values the host
 * receives. The setters lay out the body and say what each value slot means; BuildPacket puts the
 * header in front, OnAnswer stores what the answer body gave, and GetValue resolves the slots
 * afterwards. Several values are pointers into the command's own buffers, so they hold only as
 * long as the command exists.
 */
#include "imccmd.h"
#include <cstring>
#include "callbackslot.h"
#include "packhead.h"
#include "textconv.h"

CIMCCmd::CIMCCmd(uint32_t kind, uint8_t type, uint16_t command, uint32_t maxSends)
    : m_wSequence(0), m_nSends(0), m_dwLastSend(0), m_nMaxSends(maxSends), m_nPacketLength(0), m_bAnswered(false),
      m_bDelivered(false), m_pUser(nullptr), m_pfnCallback(nullptr), m_nKind(kind), m_cType(type), m_wCommand(command),
      m_nRefs(0), m_nBodyLength(0), m_packet(), m_szDevIDNO(), m_valueKinds(), m_valueArgs(), m_answerKind(AnswerNone),
      m_nAnswerMin(0), m_dwAnswerWord(0)
{
    // By default the first value is the device id.
    m_valueKinds[0] = ValueExtra;
    // An offset of -1 marks the device id text instead of a position in the extra bytes, so
    // SetDevice alone is enough to fill slot 0.
    m_valueArgs[0] = static_cast<uintptr_t>(-1);
}

CIMCCmd::~CIMCCmd()
{
    // Bodies may hold password digests.
    SecureZeroMemory(m_packet, sizeof m_packet);
    if (!m_extra.empty())
        SecureZeroMemory(m_extra.data(), m_extra.size());
}

void CIMCCmd::SetDevice(const char* devIdno) { CopyTextA(m_szDevIDNO, sizeof m_szDevIDNO, devIdno ? devIdno : ""); }

void CIMCCmd::SetValue(int slot, ValueKind kind, uintptr_t argument)
{
    if (slot < 0 || slot >= 6)
        return;
    m_valueKinds[slot] = kind;
    m_valueArgs[slot] = argument;
}

void CIMCCmd::SetReplyBlock(AnswerKind kind, uint32_t size, uint32_t answerMin)
{
    // The size given here is also the test for AnswerCopyExact: OnAnswer accepts only a body as
    // long as this block.
    m_answerKind = kind;
    m_reply.assign(size, 0);
    m_nAnswerMin = answerMin;
}

bool CIMCCmd::SetExtra(const void* data, size_t length)
{
    try {
        m_extra.assign(length, 0);
    } catch (...) {
        return false;
    }
    if (data && length)
        memcpy(m_extra.data(), data, length);
    return true;
}

void CIMCCmd::SetCallback(void* user, LINKDESK_MCAnswerCB callback)
{
    SetCallbackSlot(&m_lock, m_pUser, m_pfnCallback, user, callback);
}

uintptr_t CIMCCmd::GetValue(int slot) const
{
    if (slot < 0 || slot >= 6)
        return 0;
    uintptr_t argument = m_valueArgs[slot];
    switch (m_valueKinds[slot]) {
    case ValueNumber:
        return argument;
    case ValueBody:
        return reinterpret_cast<uintptr_t>(m_packet + 48 + argument);
    case ValueReply:
        return reinterpret_cast<uintptr_t>(m_reply.data());
    case ValueReplyLength:
        return m_reply.size();
    case ValueAnswerWord:
        return m_dwAnswerWord;
    case ValueExtra:
        if (argument == static_cast<uintptr_t>(-1))
            return reinterpret_cast<uintptr_t>(m_szDevIDNO);
        // With 10 extra bytes, offset 9 is the last that gives a pointer; 10 gives 0, as does any
        // offset when no extra was set.
        return argument < m_extra.size() ? reinterpret_cast<uintptr_t>(m_extra.data() + argument) : 0;
    default:
        return 0;
    }
}

bool CIMCCmd::OnAnswer(const uint8_t* body, uint32_t length)
{
    switch (m_answerKind) {
    case AnswerCopyExact:
        // A body of another size leaves the block as it was, and is no answer to it.
        if (length != m_reply.size() || !length)
            return false;
        memcpy(m_reply.data(), body, length);
        return true;
    case AnswerFirstWord:
        // A minimum of 8 takes a body of exactly 8 bytes; a minimum of 0 takes any body from 4
        // bytes up, enough for the word read below.
        if (!(m_nAnswerMin ? length == m_nAnswerMin : length >= 4))
            return false;
        m_dwAnswerWord = ReadU32(body);
        return true;
    case AnswerWholeBody:
        try {
            m_reply.assign(body, body + length);
        } catch (...) {
            m_reply.clear();
            return false;
        }
        return true;
    default:
        return true;
    }
}

uint32_t CIMCCmd::BuildPacket(const char* session, uint16_t sequence)
{
    m_wSequence = sequence;
    // The body already lies behind the 48-byte header, so only the header is written: a body of
    // 100 bytes makes a packet of 148.
    m_nPacketLength = 48 + m_nBodyLength;
    FillPackHead(m_packet, m_cType, m_wCommand, m_nPacketLength, session, sequence);
    return m_nPacketLength;
}
