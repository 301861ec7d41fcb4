/*
 * Reads an exported workbook back independently of the exporter. The whole stream is first copied
 * into memory, then its records are walked once in file order. Shared strings are collected into a
 * table on the way, and cell records are resolved against it, so the table has to come before the
 * cells that use it. A file that can't be opened, or has no matching start record, comes back with
 * ok false.
 */
#include "excelreadback.h"
#include <objbase.h>
#include <vector>

// Little-endian: the bytes 09 08 give 0x0809. The BYTE casts keep characters from 0x80 up from
// being sign-extended. Both at and at + 1 must lie inside the string.
static WORD W(const std::string& s, size_t at) { return static_cast<WORD>(BYTE(s[at]) | (BYTE(s[at + 1]) << 8)); }
static DWORD D(const std::string& s, size_t at) { return W(s, at) | (static_cast<DWORD>(W(s, at + 2)) << 16); }

ReadBack ReadWorkbook(const std::wstring& path)
{
    ReadBack result;
    IStorage* storage = nullptr;
    if (FAILED(StgOpenStorage(path.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &storage)))
        return result;
    IStream* stream = nullptr;
    std::string data;
    if (SUCCEEDED(storage->OpenStream(L"Workbook", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream))) {
        char buffer[4096];
        ULONG got = 0;
        // At the end of the stream Read can succeed with zero bytes, so the count has to end the
        // loop as well as a failure.
        while (SUCCEEDED(stream->Read(buffer, sizeof(buffer), &got)) && got)
            data.append(buffer, got);
        stream->Release();
    }
    storage->Release();

    // Records, with CONTINUE parts joined to the SST; a continued string run restarts with its
    // options byte, which the walk below expects at each record boundary.
    std::vector<std::wstring> sst;
    size_t at = 0;
    bool sawBof = false;
    // A record starts with four bytes, its id and its body length; fewer than that left over ends
    // the walk.
    while (at + 4 <= data.size()) {
        WORD id = W(data, at), length = W(data, at + 2);
        std::string body = data.substr(at + 4, length);
        at += 4 + length;
        // 0x0600 is the BIFF8 version. Once it has been seen, the start records of later
        // substreams are not looked at.
        if (id == 0x0809 && !sawBof)
            sawBof = W(body, 0) == 0x0600;
        if (id == 0x0085) {
            // The name's length is in byte 6 and its 16-bit characters start at byte 8. The names
            // of several sheets would be run together.
            size_t n = BYTE(body[6]);
            for (size_t i = 0; i < n; ++i)
                result.sheet.push_back(static_cast<wchar_t>(W(body, 8 + 2 * i)));
        }
        if (id == 0x00FC) {
            // The parts stay separate, because the position of a boundary decides whether an
            // options byte has to be skipped.
            std::vector<std::string> parts{body};
            while (at + 4 <= data.size() && W(data, at) == 0x003C) {
                parts.push_back(data.substr(at + 4, W(data, at + 2)));
                at += 4 + W(data, at + 2);
            }
            DWORD unique = D(parts[0], 4);
            size_t part = 0, pos = 8;
            for (DWORD s = 0; s < unique; ++s) {
                // The previous string filled its part exactly, so this one starts at the next
                // part's first byte with its own length, and no options byte comes before it.
                if (pos >= parts[part].size()) {
                    ++part;
                    pos = 0;
                }
                size_t chars = W(parts[part], pos);
                // Two bytes of length and one of options.
                pos += 3;
                std::wstring text;
                while (text.size() < chars) {
                    // The string itself is split here. With 5 characters, 2 of them in the first
                    // part, the other 3 are read at offsets 1, 3 and 5 of the next.
                    if (pos >= parts[part].size()) {
                        ++part;
                        pos = 1;
                    }
                    text.push_back(static_cast<wchar_t>(W(parts[part], pos)));
                    pos += 2;
                }
                sst.push_back(text);
            }
        }
        if (id == 0x00FD) {
            // Row, column and string index sit at bytes 0, 2 and 6. An index beyond the table
            // gives "?", which a test sees as a wrong cell text.
            DWORD index = D(body, 6);
            result.cells[{W(body, 0), W(body, 2)}] = index < sst.size() ? sst[index] : L"?";
        }
    }
    result.ok = sawBof;
    return result;
}
