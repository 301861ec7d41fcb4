/*
 * Gathers sections in memory and writes them out as one binary file. Each section's bytes are
 * copied when added, so the caller may release its data at once, and Write works out the offsets
 * from the gathered sizes before it lays out the file.
 */
#include "bakedwriter.h"
#include <cstdio>
#include <cstring>
#include "geodataformat.h"

void CBakedWriter::AddSection(uint32_t id, uint32_t count, const void* data, size_t size)
{
    Section section{id, count, {}};
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    section.bytes.assign(bytes, bytes + size);
    m_vecSections.push_back(std::move(section));
}

bool CBakedWriter::Write(const std::string& path, const char (&magic)[8], std::string& error) const
{
    // Rounds up to a multiple of 8: 13 gives 20 & ~7 = 16, and 16 stays 16.
    auto align = [](uint64_t offset) { return (offset + 7) & ~uint64_t(7); };
    std::vector<geodata::SectionEntry> table;
    uint64_t offset = align(sizeof(geodata::FileHeader) + m_vecSections.size() * sizeof(geodata::SectionEntry));
    for (const Section& section : m_vecSections) {
        table.push_back({section.nId, section.nCount, offset, section.bytes.size()});
        offset = align(offset + section.bytes.size());
    }
    geodata::FileHeader header;
    memcpy(header.magic, magic, sizeof header.magic);
    header.nVersion = geodata::kFormatVersion;
    header.nSectionCount = static_cast<uint32_t>(m_vecSections.size());
    // The size stops at the last section's last byte, without the padding that offset already
    // includes.
    header.nFileSize = table.empty() ? offset : table.back().nOffset + m_vecSections.back().bytes.size();

    std::vector<uint8_t> file(header.nFileSize, 0);
    memcpy(file.data(), &header, sizeof header);
    if (!table.empty())
        memcpy(file.data() + sizeof header, table.data(), table.size() * sizeof(geodata::SectionEntry));
    for (size_t i = 0; i < table.size(); ++i) {
        if (!m_vecSections[i].bytes.empty())
            memcpy(file.data() + table[i].nOffset, m_vecSections[i].bytes.data(), m_vecSections[i].bytes.size());
    }

    // Written beside the target, so a failed write leaves an earlier file at path as it was.
    std::string temporary = path + ".part";
    FILE* out = fopen(temporary.c_str(), "wb");
    bool ok = out && fwrite(file.data(), 1, file.size(), out) == file.size();
    // fclose comes before ok in the test, so the file is closed even after a short write.
    ok = out && fclose(out) == 0 && ok;
    if (!ok || rename(temporary.c_str(), path.c_str()) != 0) {
        remove(temporary.c_str());
        error = "cannot write " + path;
        return false;
    }
    return true;
}
