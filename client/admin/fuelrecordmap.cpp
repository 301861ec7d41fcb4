/*
 * Keeps one calibration record per device number in a sorted map and builds records from settings
 * and joined lists. The key is the number's bytes up to the first zero in szDevIDNO, so Find must
 * be given those same bytes.
 */
#include "admin/fuelrecordmap.h"
#include <cstring>

namespace {
void PutAnsi(char* field, size_t size, const CString& text)
{
    memset(field, 0, size);
    // The conversion fails as a whole when the result exceeds size - 1 bytes, so one wide
    // character is dropped from the end before each new try. A 512-byte field thus takes at most
    // 511 bytes and its zero.
    for (int chars = text.GetLength(); chars > 0; --chars) {
        const int n = ::WideCharToMultiByte(CP_ACP, 0, text, chars, field, static_cast<int>(size - 1), nullptr,
                                            nullptr);
        if (n > 0) {
            field[n] = 0;
            return;
        }
    }
}
}  // namespace

std::string CFuelRecordMap::NumberOf(const FuelSensorRecord& record)
{
    return std::string(record.szDevIDNO, strnlen(record.szDevIDNO, sizeof(record.szDevIDNO)));
}

void CFuelRecordMap::Store(const FuelSensorRecord& record)
{
    FuelSensorRecord kept = record;
    kept.szDevIDNO[sizeof(kept.szDevIDNO) - 1] = 0;
    m_records[NumberOf(kept)] = kept;
}

const FuelSensorRecord* CFuelRecordMap::Find(const std::string& number) const
{
    auto found = m_records.find(number);
    return found != m_records.end() ? &found->second : nullptr;
}

std::vector<FuelSensorRecord> CFuelRecordMap::OrderedRecords() const
{
    // std::string orders by unsigned byte values, as memcmp does.
    std::vector<FuelSensorRecord> records;
    records.reserve(m_records.size());
    for (const auto& entry : m_records)
        records.push_back(entry.second);
    return records;
}

FuelSensorRecord CFuelRecordMap::MakeRecord(const std::string& number, int statTime, int changeLimit,
                                            const CString& scales, const CString& volumes)
{
    FuelSensorRecord record;
    memset(&record, 0, sizeof(record));
    // Copying at most 31 of the 32 bytes leaves the last zero from memset as terminator.
    memcpy(record.szDevIDNO, number.data(), number.size() < 31 ? number.size() : 31);
    record.nStatTime = statTime;
    record.nChangeLimit = changeLimit;
    PutAnsi(record.szResistance, sizeof(record.szResistance), scales);
    PutAnsi(record.szVolume, sizeof(record.szVolume), volumes);
    return record;
}
