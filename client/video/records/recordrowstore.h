#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>
#include "video/records/recordsearch.h"

// The found rows of the record page, kept small enough for a day of a fleet (a million rows): a
// row's numbers in a fixed record of its own and its texts (file name, device number, a local file's
// wide path) in a pool that keeps each distinct text once. No row has a heap block of its own; a row
// is made whole again when it is asked for. Rows are numbered from 0 in the order they came; a number
// stays the row's until Clear. Main thread.
class CRecordRowStore {
public:
    CRecordRowStore();
    ~CRecordRowStore();
    CRecordRowStore(const CRecordRowStore&) = delete;
    CRecordRowStore& operator=(const CRecordRowStore&) = delete;

    // The row's number. Texts are taken up to their terminator or their field's end.
    uint32_t Add(const RecordRow& row);
    // The row as it was added, its texts' fields zero after their ends.
    void Get(uint32_t id, RecordRow& row) const;
    size_t Count() const { return m_nRows; }
    void Clear();

    // What the list's order and the time axis ask of many rows, without making them whole.
    uint32_t GetStart(uint32_t id) const { return At(id).dwStart; }
    uint32_t GetEnd(uint32_t id) const { return At(id).dwEnd; }
    uint32_t GetFileType(uint32_t id) const { return At(id).dwFileType; }
    uint32_t GetChannel(uint32_t id) const { return At(id).dwChannel; }
    uint32_t GetSize(uint32_t id) const { return At(id).dwSize; }
    uint32_t GetRecordType(uint32_t id) const { return At(id).dwRecordType; }
    uint32_t GetReportedLocation(uint32_t id) const { return At(id).dwReportedLocation; }
    uint32_t GetLocation(uint32_t id) const { return At(id).dwLocation; }
    // A row's texts by their place in the pool (0: empty): equal texts have one place.
    uint32_t GetNamePlace(uint32_t id) const { return At(id).nName; }
    uint32_t GetIdnoPlace(uint32_t id) const { return At(id).nIdno; }
    uint32_t GetWidePathPlace(uint32_t id) const { return At(id).nWidePath; }
    // The bytes of the text at a place and their count (none for place 0).
    const uint8_t* GetText(uint32_t place, size_t& length) const
    {
        length = 0;
        return place ? Text(place, length) : nullptr;
    }

private:
    // The numbers of a row; its texts by their place in the pool (0: empty).
    struct Row {
        uint32_t dwYear, dwMonth, dwDay, dwStart, dwEnd, dwChannel, dwSize, dwRecordType, dwReportedLocation,
            dwReserved;
        uint32_t dwFileType, dwLocation;
        uint32_t nName, nIdno, nWidePath;
    };
    static constexpr size_t kRowChunkBits = 12;
    static constexpr size_t kRowChunk = size_t(1) << kRowChunkBits;

    const Row& At(uint32_t id) const { return m_rowChunks[id >> kRowChunkBits][id & (kRowChunk - 1)]; }
    // The text's place in the pool, the place of an equal one when there is one; 0 for an empty text.
    uint32_t Intern(const void* bytes, size_t length);
    // The text at a place: its bytes and their count.
    const uint8_t* Text(uint32_t place, size_t& length) const;
    void GrowSlots();

    // Rows in chunks, so that growing never copies them nor needs twice their room at once.
    std::vector<std::unique_ptr<Row[]>> m_rowChunks;
    size_t m_nRows;
    // Texts, each a 16-bit length and its bytes, in chunks that a text never straddles; a place is
    // the text's offset in the whole plus 1.
    std::vector<std::unique_ptr<uint8_t[]>> m_textChunks;
    size_t m_nTextEnd;
    // Open addressing over the texts' places (0: free), at most half full.
    std::vector<uint32_t> m_slots;
    size_t m_nTexts;
};
