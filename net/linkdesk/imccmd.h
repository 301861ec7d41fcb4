#pragma once
#include <windows.h>
#include <cstdint>
#include <vector>
#include "linkdesk.h"
#include "lock.h"

// One message-centre command: its datagram, its bookkeeping (sequence, sends, answered, delivered,
// references) and what its answer fills. The body is laid out when the command is made; the answer
// values are described per slot and read at delivery. A command lives until its last reference is
// gone: one for the pending map (handed over to the answer the host releases), one more for a handle
// given to the host. The centre's lock guards the bookkeeping; the command's own lock its callback.
class CIMCCmd {
public:
    static constexpr uint32_t kPacketBytes = 1460;
    static constexpr uint32_t kMaxBody = kPacketBytes - 48;

    // What one answer value is.
    enum ValueKind : uint8_t {
        ValueNone,
        ValueNumber,       // a fixed number
        ValueBody,         // pointer into the body at an offset
        ValueReply,        // pointer to the block the answer fills
        ValueReplyLength,  // length of that block
        ValueAnswerWord,   // the u32 the answer gave
        ValueExtra,        // pointer into the command's own copy of an argument, at an offset
    };
    // How the answer body is taken.
    enum AnswerKind : uint8_t {
        AnswerNone,
        AnswerCopyExact,  // copied into the reply block when exactly its size
        AnswerFirstWord,  // first u32 kept: from a body of exactly `answerMin` bytes, or any of 4 or more
        AnswerWholeBody,  // kept whole as the reply block
    };

    CIMCCmd(uint32_t kind, uint8_t type, uint16_t command, uint32_t maxSends);
    virtual ~CIMCCmd();
    CIMCCmd(const CIMCCmd&) = delete;
    CIMCCmd& operator=(const CIMCCmd&) = delete;

    uint8_t* Body() { return m_packet + 48; }
    void SetBodyLength(uint32_t length) { m_nBodyLength = length; }
    void SetDevice(const char* devIdno);
    void SetValue(int slot, ValueKind kind, uintptr_t argument = 0);
    void SetReplyBlock(AnswerKind kind, uint32_t size, uint32_t answerMin = 0);
    // Keeps a copy of an argument the answer values point to; false when out of memory.
    bool SetExtra(const void* data, size_t length);
    void SetCallback(void* user, LINKDESK_MCAnswerCB callback);

    uint32_t GetKind() const { return m_nKind; }
    uint8_t GetType() const { return m_cType; }
    uint16_t GetCommand() const { return m_wCommand; }
    uintptr_t GetValue(int slot) const;
    // False when the body does not fit the command (nothing is taken from it then).
    bool OnAnswer(const uint8_t* body, uint32_t length);

    // Writes the header in front of the body; returns the packet length.
    uint32_t BuildPacket(const char* session, uint16_t sequence);
    const uint8_t* Packet() const { return m_packet; }

    LONG AddRef() { return InterlockedIncrement(&m_nRefs); }
    LONG Release() { return InterlockedDecrement(&m_nRefs); }
    LONG Refs() const { return InterlockedCompareExchange(const_cast<volatile LONG*>(&m_nRefs), 0, 0); }

    uint16_t m_wSequence;
    uint32_t m_nSends;
    uint32_t m_dwLastSend;
    uint32_t m_nMaxSends;
    uint32_t m_nPacketLength;
    bool m_bAnswered;
    bool m_bDelivered;
    CLock m_lock;
    void* m_pUser;
    LINKDESK_MCAnswerCB m_pfnCallback;

private:
    uint32_t m_nKind;
    uint8_t m_cType;
    uint16_t m_wCommand;
    volatile LONG m_nRefs;
    uint32_t m_nBodyLength;
    uint8_t m_packet[kPacketBytes];
    char m_szDevIDNO[32];
    ValueKind m_valueKinds[6];
    uintptr_t m_valueArgs[6];
    AnswerKind m_answerKind;
    uint32_t m_nAnswerMin;
    std::vector<uint8_t> m_reply;
    uint32_t m_dwAnswerWord;
    std::vector<uint8_t> m_extra;
};
