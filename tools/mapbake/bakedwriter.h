#pragma once
// Collects the sections of one baked file and writes it whole: header, section table, then the sections,
// each starting on an 8-byte boundary. The file appears under its name only once complete.
#include <cstdint>
#include <string>
#include <vector>

class CBakedWriter {
public:
    void AddSection(uint32_t id, uint32_t count, const void* data, size_t size);
    template <typename T>
    void AddRecords(uint32_t id, const std::vector<T>& records)
    {
        AddSection(id, static_cast<uint32_t>(records.size()), records.data(), records.size() * sizeof(T));
    }
    bool Write(const std::string& path, const char (&magic)[8], std::string& error) const;

private:
    struct Section {
        uint32_t nId;
        uint32_t nCount;
        std::vector<uint8_t> bytes;
    };
    std::vector<Section> m_vecSections;
};
