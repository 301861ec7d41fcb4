#pragma once
// A small JSON document reader for the bake tool's inputs (TopoJSON and the gazetteer's arrays). Whole
// documents in memory; numbers as doubles; strings as UTF-8.
#include <cstddef>
#include <string>
#include <vector>

class CJsonValue {
public:
    enum Type { kNull, kBool, kNumber, kString, kArray, kObject };

    // Parses a whole document; false with a message naming the byte offset on any fault.
    static bool Parse(const std::string& text, CJsonValue& root, std::string& error);
    // Reads and parses a whole file; the message names the file.
    static bool ParseFile(const std::string& path, CJsonValue& root, std::string& error);

    Type GetType() const { return m_type; }
    bool IsArray() const { return m_type == kArray; }
    bool IsObject() const { return m_type == kObject; }
    double Number() const { return m_dNumber; }
    const std::string& String() const { return m_strText; }
    // Array items, or an object's member values (in document order).
    const std::vector<CJsonValue>& Items() const { return m_vecItems; }
    size_t Size() const { return m_vecItems.size(); }
    const CJsonValue& operator[](size_t index) const { return m_vecItems[index]; }
    // An object's member by key; null when absent or not an object.
    const CJsonValue* Find(const char* key) const;
    // A member's text, or `fallback` when absent or not a string.
    std::string StringOf(const char* key, const std::string& fallback = std::string()) const;

private:
    friend class CJsonParser;
    Type m_type = kNull;
    double m_dNumber = 0;
    std::string m_strText;
    std::vector<CJsonValue> m_vecItems;
    std::vector<std::string> m_vecKeys;  // objects: the key of each item
};
