#pragma once
#include <windows.h>
#include <cstring>
#include <vector>

// The least archive the controls' column-width serialisation needs: 32-bit values written to or
// read from a byte buffer in little-endian order. Reading past the end gives 0 and marks the
// archive as failed, so a short or foreign buffer never reads outside itself.
class CArchive {
public:
    enum Mode { store = 0, load = 1 };
    explicit CArchive(Mode mode) : m_mode(mode), m_pos(0), m_failed(false) {}
    CArchive(Mode mode, const std::vector<BYTE>& bytes) : m_mode(mode), m_bytes(bytes), m_pos(0), m_failed(false) {}

    bool IsStoring() const { return m_mode == store; }
    bool IsLoading() const { return m_mode == load; }
    bool Failed() const { return m_failed; }
    const std::vector<BYTE>& GetBytes() const { return m_bytes; }

    CArchive& operator<<(UINT32 value)
    {
        BYTE b[4];
        memcpy(b, &value, 4);
        m_bytes.insert(m_bytes.end(), b, b + 4);
        return *this;
    }
    CArchive& operator<<(INT32 value) { return *this << static_cast<UINT32>(value); }
    CArchive& operator>>(UINT32& value)
    {
        value = 0;
        if (m_bytes.size() - m_pos < 4 || m_pos > m_bytes.size()) {
            m_failed = true;
            return *this;
        }
        memcpy(&value, &m_bytes[m_pos], 4);
        m_pos += 4;
        return *this;
    }
    CArchive& operator>>(INT32& value)
    {
        UINT32 v;
        *this >> v;
        value = static_cast<INT32>(v);
        return *this;
    }

private:
    Mode m_mode;
    std::vector<BYTE> m_bytes;
    size_t m_pos;
    bool m_failed;
};
