#pragma once
// One baked data file held in memory with its header and section table checked: the magic, the version,
// the file size the header gives against the bytes read, and every section inside the file. A file that
// fails any check is not opened at all; callers treat it as missing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include "geodataformat.h"

class CBakedFile {
public:
    // Reads the whole file. False when it cannot be read or fails a check.
    bool Open(const std::wstring& path, const char (&magic)[8]);
    // Takes the bytes of a file (tests hand damaged copies in this way).
    bool OpenBytes(std::vector<uint8_t> bytes, const char (&magic)[8]);
    void Close();
    bool IsOpen() const { return m_bOpen; }

    // A section by id whose size is exactly count x elementSize (elementSize 0: any size). Null when the
    // section is absent, repeated or its size disagrees; `count` gets the section's element count and
    // `bytes`, when given, its size.
    const uint8_t* Section(uint32_t id, size_t elementSize, uint32_t& count, size_t* bytes = nullptr) const;

private:
    bool Check(const char (&magic)[8]);

    std::vector<uint8_t> m_vecBytes;
    std::vector<geodata::SectionEntry> m_vecSections;
    bool m_bOpen = false;
};
