/*
 * Loads a baked data file into memory and gives out pointers to its sections once the layout has
 * been checked. Open reads the bytes and passes them to OpenBytes, which keeps them only if Check
 * accepts the header and section table. Section relies on those checks: it compares ids and sizes
 * but does not test offsets again. Its pointers lead into the held bytes, so they last only until
 * the object is closed, reopened or destroyed.
 */
#include "bakedfile.h"
#include <cstdio>
#include <algorithm>
#include <cstring>
#ifdef _WIN32
#include <windows.h>
#endif

namespace {
// Far above either baked file; a header claiming more is damage, not data.
constexpr uint64_t kMaxFileSize = 512ull << 20;

bool ReadWholeFile(const std::wstring& path, std::vector<uint8_t>& bytes)
{
    bytes.clear();
#ifdef _WIN32
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size;
    // The size is tested before the resize below, so an oversized file is refused without
    // allocating for it.
    bool ok = GetFileSizeEx(file, &size) && size.QuadPart >= 0 && static_cast<uint64_t>(size.QuadPart) <= kMaxFileSize;
    if (ok) {
        bytes.resize(static_cast<size_t>(size.QuadPart));
        size_t done = 0;
        while (ok && done < bytes.size()) {
            DWORD got = 0;
            DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 24));
            // A read of zero bytes means the file ended before its reported size; failing on it
            // also keeps the loop from running forever.
            ok = ReadFile(file, bytes.data() + done, want, &got, nullptr) && got > 0;
            done += got;
        }
    }
    CloseHandle(file);
    return ok;
#else
    std::string narrow(path.begin(), path.end());
    FILE* file = fopen(narrow.c_str(), "rb");
    if (!file)
        return false;
    uint8_t buffer[1 << 16];
    size_t got;
    // The limit is tested after each read, so the bytes can pass it by at most one 64 KiB buffer
    // before the file is refused.
    while ((got = fread(buffer, 1, sizeof buffer, file)) > 0 && bytes.size() <= kMaxFileSize)
        bytes.insert(bytes.end(), buffer, buffer + got);
    bool ok = !ferror(file) && bytes.size() <= kMaxFileSize;
    fclose(file);
    return ok;
#endif
}
}

bool CBakedFile::Open(const std::wstring& path, const char (&magic)[8])
{
    Close();
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes))
        return false;
    return OpenBytes(std::move(bytes), magic);
}

bool CBakedFile::OpenBytes(std::vector<uint8_t> bytes, const char (&magic)[8])
{
    Close();
    m_vecBytes = std::move(bytes);
    if (!Check(magic)) {
        // Check may have filled the section table before it failed; emptying it makes Section find
        // nothing.
        Close();
        return false;
    }
    m_bOpen = true;
    return true;
}

void CBakedFile::Close()
{
    m_vecBytes.clear();
    m_vecBytes.shrink_to_fit();
    m_vecSections.clear();
    m_bOpen = false;
}

bool CBakedFile::Check(const char (&magic)[8])
{
    geodata::FileHeader header;
    if (m_vecBytes.size() < sizeof header)
        return false;
    memcpy(&header, m_vecBytes.data(), sizeof header);
    if (memcmp(header.magic, magic, sizeof header.magic) != 0 || header.nVersion != geodata::kFormatVersion ||
        header.nFileSize != m_vecBytes.size())
        return false;
    uint64_t tableEnd = sizeof header + uint64_t(header.nSectionCount) * sizeof(geodata::SectionEntry);
    if (tableEnd > m_vecBytes.size())
        return false;
    m_vecSections.resize(header.nSectionCount);
    if (header.nSectionCount)
        memcpy(m_vecSections.data(), m_vecBytes.data() + sizeof header,
               header.nSectionCount * sizeof(geodata::SectionEntry));
    // The offset is compared with the file size before the subtraction, which therefore cannot
    // wrap. In a 1,000-byte file a 48-byte section at offset 960 is refused, as only 40 bytes
    // remain. Offsets are multiples of 8 because callers read the entries in place as structs.
    for (const geodata::SectionEntry& section : m_vecSections) {
        // Sections lie after the table and inside the file; each fits without wrapping.
        if (section.nOffset < tableEnd || section.nOffset > m_vecBytes.size() ||
            section.nSize > m_vecBytes.size() - section.nOffset || section.nOffset % 8 != 0)
            return false;
    }
    return true;
}

const uint8_t* CBakedFile::Section(uint32_t id, size_t elementSize, uint32_t& count, size_t* bytes) const
{
    count = 0;
    if (bytes)
        *bytes = 0;
    const geodata::SectionEntry* found = nullptr;
    for (const geodata::SectionEntry& section : m_vecSections) {
        if (section.nId != id)
            continue;
        if (found)
            return nullptr;
        found = &section;
    }
    if (!found || (elementSize && found->nSize != uint64_t(found->nCount) * elementSize))
        return nullptr;
    count = found->nCount;
    if (bytes)
        *bytes = static_cast<size_t>(found->nSize);
    // An empty section still gives a non-null pointer with a count of 0, unlike an absent one.
    return m_vecBytes.data() + found->nOffset;
}
