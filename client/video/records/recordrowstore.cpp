/*
 * Packs result rows into compact records and rebuilds them on request. Add copies a row's numbers
 * into a fixed Row and passes its three texts through Intern, which looks for an equal text by
 * hash and appends the bytes only when there is none. The Row then holds places instead of texts,
 * and Get turns them back through Text. Rows, text chunks and hash slots refer to one another by
 * number, so they are only valid together and Clear drops them together.
 */
#include "video/records/recordrowstore.h"
#include <cstring>
#include <cwchar>
#include <new>

namespace {
// 262144 bytes, more than the longest entry a 16-bit length can describe (2 + 65535), so a text
// always fits into an empty chunk.
constexpr size_t kTextChunk = size_t(1) << 18;
// A text's length before its bytes.
constexpr size_t kLengthBytes = 2;

// FNV-1a; the product wraps at 32 bits. Intern and GrowSlots must hash alike, or texts already
// stored would no longer be found.
uint32_t HashBytes(const uint8_t* bytes, size_t length)
{
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < length; ++i)
        hash = (hash ^ bytes[i]) * 16777619u;
    return hash;
}
}

CRecordRowStore::CRecordRowStore() : m_nRows(0), m_nTextEnd(0), m_nTexts(0) {}

CRecordRowStore::~CRecordRowStore() = default;

// Row numbers and text places handed out before are void afterwards, since both start again from
// the beginning.
void CRecordRowStore::Clear()
{
    m_rowChunks.clear();
    m_nRows = 0;
    m_textChunks.clear();
    m_nTextEnd = 0;
    m_slots.clear();
    m_nTexts = 0;
}

const uint8_t* CRecordRowStore::Text(uint32_t place, size_t& length) const
{
    // Place 262145 is offset 262144, which is byte 0 of chunk 1.
    const size_t offset = place - 1;
    const uint8_t* at = m_textChunks[offset / kTextChunk].get() + offset % kTextChunk;
    // Low byte first, as Intern writes it: a length of 300 is stored as 44, 1 and read back as 44
    // + 256.
    length = static_cast<size_t>(at[0]) | static_cast<size_t>(at[1]) << 8;
    return at + kLengthBytes;
}

// Doubles the table and enters each place again, because a text's slot depends on the mask. The
// size stays a power of two, which the masking needs.
void CRecordRowStore::GrowSlots()
{
    std::vector<uint32_t> slots(m_slots.empty() ? 1024 : m_slots.size() * 2, 0);
    const size_t mask = slots.size() - 1;
    for (uint32_t place : m_slots) {
        if (!place)
            continue;
        size_t length = 0;
        const uint8_t* bytes = Text(place, length);
        size_t i = HashBytes(bytes, length) & mask;
        // The stored texts are all distinct, so a free slot is enough and no bytes are compared.
        while (slots[i])
            i = (i + 1) & mask;
        slots[i] = place;
    }
    m_slots.swap(slots);
}

uint32_t CRecordRowStore::Intern(const void* data, size_t length)
{
    if (length == 0)
        return 0;
    const auto* bytes = static_cast<const uint8_t*>(data);
    // Growing comes before the slot is computed, and leaves free slots so that the probe below
    // ends. With 1024 slots the 512th text still fits; the 513th doubles the table.
    if ((m_nTexts + 1) * 2 > m_slots.size())
        GrowSlots();
    const size_t mask = m_slots.size() - 1;
    size_t i = HashBytes(bytes, length) & mask;
    for (; m_slots[i]; i = (i + 1) & mask) {
        size_t have = 0;
        const uint8_t* text = Text(m_slots[i], have);
        if (have == length && memcmp(text, bytes, length) == 0)
            return m_slots[i];
    }
    const size_t need = kLengthBytes + length;
    // A text that does not fit in the rest of its chunk goes to the start of the next one.
    const size_t rest = kTextChunk - m_nTextEnd % kTextChunk;
    // With 4 bytes left and 12 needed, the end moves on by 4 and those bytes stay unused.
    if (m_nTextEnd / kTextChunk < m_textChunks.size() && need > rest)
        m_nTextEnd += rest;
    // True for the very first text, after the skip above, and when the last chunk was filled
    // exactly.
    if (m_nTextEnd / kTextChunk >= m_textChunks.size()) {
        // A place is 32 bits; a million rows of the longest texts stay far below.
        if ((m_textChunks.size() + 1) * kTextChunk >= 0xFFFFFFFFu)
            throw std::bad_alloc();
        m_textChunks.emplace_back(new uint8_t[kTextChunk]);
    }
    uint8_t* at = m_textChunks[m_nTextEnd / kTextChunk].get() + m_nTextEnd % kTextChunk;
    at[0] = static_cast<uint8_t>(length);
    at[1] = static_cast<uint8_t>(length >> 8);
    memcpy(at + kLengthBytes, bytes, length);
    const auto place = static_cast<uint32_t>(m_nTextEnd + 1);
    m_nTextEnd += need;
    // The probe stopped at this free slot, and nothing has moved the table since.
    m_slots[i] = place;
    ++m_nTexts;
    return place;
}

uint32_t CRecordRowStore::Add(const RecordRow& row)
{
    if (m_nRows >= 0xFFFFFFFFu)
        throw std::bad_alloc();
    // Row 4096 opens chunk 1 at index 0, the same split that At makes with its shift and mask.
    if (m_nRows % kRowChunk == 0)
        m_rowChunks.emplace_back(new Row[kRowChunk]);
    const RecordFileInfo& info = row.info;
    Row& r = m_rowChunks.back()[m_nRows % kRowChunk];
    r.dwYear = info.dwYear;
    r.dwMonth = info.dwMonth;
    r.dwDay = info.dwDay;
    r.dwStart = info.dwStart;
    r.dwEnd = info.dwEnd;
    r.dwChannel = info.dwChannel;
    r.dwSize = info.dwSize;
    r.dwRecordType = info.dwRecordType;
    r.dwReportedLocation = info.dwLocation;
    r.dwReserved = info.dwReserved;
    r.dwFileType = row.dwFileType;
    r.dwLocation = row.dwLocation;
    r.nName = Intern(info.szFileName, strnlen(info.szFileName, sizeof(info.szFileName)));
    r.nIdno = Intern(info.szDevIdno, strnlen(info.szDevIdno, sizeof(info.szDevIdno)));
    const size_t wide = wcsnlen(row.szWidePath, sizeof(row.szWidePath) / sizeof(row.szWidePath[0]));
    // The pool counts bytes, so the length in characters is scaled first.
    r.nWidePath = Intern(row.szWidePath, wide * sizeof(wchar_t));
    return static_cast<uint32_t>(m_nRows++);
}

void CRecordRowStore::Get(uint32_t id, RecordRow& row) const
{
    // The pool keeps no terminators; this fill supplies the zeros after each text. It also makes
    // an unknown number give an all-zero row.
    memset(&row, 0, sizeof(row));
    if (id >= m_nRows)
        return;
    const Row& r = At(id);
    RecordFileInfo& info = row.info;
    info.dwYear = r.dwYear;
    info.dwMonth = r.dwMonth;
    info.dwDay = r.dwDay;
    info.dwStart = r.dwStart;
    info.dwEnd = r.dwEnd;
    info.dwChannel = r.dwChannel;
    info.dwSize = r.dwSize;
    info.dwRecordType = r.dwRecordType;
    info.dwLocation = r.dwReportedLocation;
    info.dwReserved = r.dwReserved;
    row.dwFileType = r.dwFileType;
    row.dwLocation = r.dwLocation;
    size_t length = 0;
    if (r.nName) {
        const uint8_t* text = Text(r.nName, length);
        // Fits, because Add measured the text against the size of this same field.
        memcpy(info.szFileName, text, length);
    }
    if (r.nIdno) {
        const uint8_t* text = Text(r.nIdno, length);
        memcpy(info.szDevIdno, text, length);
    }
    if (r.nWidePath) {
        const uint8_t* text = Text(r.nWidePath, length);
        memcpy(row.szWidePath, text, length);
    }
}
