/*
 * Decodes the protocol buffer records of the places file by hand, keeping the few fields
 * PopulatedPlace needs and stepping over the rest. One CReader walks the whole buffer; for each
 * record a second one is bounded to that record's bytes, so a bad field cannot read into the next
 * record. Positions are running sums across records, so the records have to be read in order from
 * the first.
 */
#include "populatedplaces.h"
#include <cstdio>
#include <fstream>
#include <sstream>

namespace {
class CReader {
public:
    // Holds a reference to the bytes, so the string has to outlive the reader. begin must not
    // exceed end, or the subtractions of m_pos from m_end wrap.
    CReader(const std::string& bytes, size_t begin, size_t end) : m_bytes(bytes), m_pos(begin), m_end(end) {}
    size_t Pos() const { return m_pos; }
    bool AtEnd() const { return m_pos >= m_end; }

    bool Varint(uint64_t& value)
    {
        // Seven bits a byte, lowest group first: AC 02 gives 0x2C + (2 << 7) = 300. A tenth byte
        // with its high bit still set ends the loop and fails.
        value = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (m_pos >= m_end)
                return false;
            uint8_t byte = static_cast<uint8_t>(m_bytes[m_pos++]);
            value |= uint64_t(byte & 0x7F) << shift;
            if (!(byte & 0x80))
                return true;
        }
        return false;
    }
    bool Length(size_t& length)
    {
        // The length is compared with what is left rather than added to m_pos, so a huge value
        // cannot wrap round.
        uint64_t value;
        if (!Varint(value) || value > m_end - m_pos)
            return false;
        length = static_cast<size_t>(value);
        return true;
    }
    bool Text(std::string& text)
    {
        size_t length;
        if (!Length(length))
            return false;
        text.assign(m_bytes, m_pos, length);
        m_pos += length;
        return true;
    }
    bool Skip(size_t count)
    {
        if (count > m_end - m_pos)
            return false;
        m_pos += count;
        return true;
    }

private:
    const std::string& m_bytes;
    size_t m_pos;
    size_t m_end;
};

// Even codes are zero or positive and odd ones negative: 4 gives 2, 3 gives -2.
int64_t Unzigzag(uint64_t value) { return static_cast<int64_t>(value >> 1) ^ -static_cast<int64_t>(value & 1); }

std::string At(size_t offset, const char* what)
{
    char text[96];
    snprintf(text, sizeof text, "%s at byte %zu", what, offset);
    return text;
}
}  // namespace

bool ReadPopulatedPlaces(const std::string& bytes, std::vector<PopulatedPlace>& places, std::string& error)
{
    places.clear();
    CReader file(bytes, 0, bytes.size());
    int64_t lon = 0, lat = 0;  // the steps run on from record to record
    while (!file.AtEnd()) {
        size_t start = file.Pos(), length;
        if (!file.Length(length)) {
            error = At(start, "record length beyond the file");
            return false;
        }
        // Set up before file moves on, since both bounds come from file.Pos(). The Skip cannot
        // fail, as Length has checked the same count.
        CReader record(bytes, file.Pos(), file.Pos() + length);
        file.Skip(length);
        PopulatedPlace place;
        while (!record.AtEnd()) {
            size_t fieldStart = record.Pos();
            uint64_t key, value;
            size_t skip;
            if (!record.Varint(key)) {
                error = At(fieldStart, "field key cut short");
                return false;
            }
            uint64_t field = key >> 3;
            bool ok = true;
            // The low three bits tell how the value is stored, so fields not wanted here can still
            // be stepped over.
            switch (key & 7) {
            case 0:  // varint
                ok = record.Varint(value);
                if (ok && field == 9)
                    ok = value <= 0xFFFFFFFFu && (place.nPopulation = static_cast<uint32_t>(value), true);
                else if (ok && field == 10)
                    lon += Unzigzag(value);
                else if (ok && field == 11)
                    lat += Unzigzag(value);
                break;
            case 2:  // length-delimited
                if (field == 2)
                    ok = record.Text(place.strName);
                else if (field == 3)
                    ok = record.Text(place.strCountry);
                else if (field == 7)
                    ok = record.Text(place.strFeature);
                else
                    ok = record.Length(skip) && record.Skip(skip);
                break;
            case 1:
                ok = record.Skip(8);
                break;
            case 5:
                ok = record.Skip(4);
                break;
            default:
                ok = false;
            }
            if (!ok) {
                error = At(fieldStart, "malformed field");
                return false;
            }
        }
        // A record without a step in one direction keeps the previous value. A sum of 1234567 is
        // 12.34567 degrees.
        place.dLon = lon / 1e5;
        place.dLat = lat / 1e5;
        if (!(place.dLon >= -180 && place.dLon <= 180 && place.dLat >= -90 && place.dLat <= 90)) {
            error = At(start, "position out of range");
            return false;
        }
        places.push_back(std::move(place));
    }
    return true;
}

bool ReadPopulatedPlacesFile(const std::string& path, std::vector<PopulatedPlace>& places, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be read";
        return false;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (!ReadPopulatedPlaces(bytes.str(), places, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}
