#pragma once
#include <stdio.h>
#include <windows.h>
#include <string>

// A text file read line by line, in the ANSI code page or as UTF-16 little-endian with its mark (FF FE);
// UTF-16 lines come back converted to the reader's code page, characters it lacks as "#".
class CStdioFileEx {
public:
    enum : unsigned {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        modeCreate = 0x1000,
        typeText = 0x4000,
        typeBinary = 0x8000,
    };
    // A UTF-16 line is cut into pieces of this many characters at most.
    static const int kMaxWideLine = 4095;

    CStdioFileEx();
    ~CStdioFileEx();
    CStdioFileEx(const CStdioFileEx&) = delete;
    CStdioFileEx& operator=(const CStdioFileEx&) = delete;

    // Only reading is supported.
    bool Open(const wchar_t* path, unsigned flags);
    void Close();
    // One line without its end; false at the end of the file or on a read error.
    bool ReadString(std::string& line);
    bool IsUnicode() const { return m_bIsUnicode; }
    // The code page UTF-16 lines are converted to (the ANSI code page unless a test says otherwise).
    void SetCodePage(UINT codePage) { m_nCodePage = codePage; }

    static bool IsUnicodeFile(const wchar_t* path);

private:
    bool ReadWideLine(std::string& line);
    bool ReadAnsiLine(std::string& line);

    FILE* m_pFile;
    bool m_bIsUnicode;
    UINT m_nCodePage;
};

// Converts UTF-16 to the code page, unmappable characters as "#", sized for the whole text.
std::string WideToCodePage(const wchar_t* text, int length, UINT codePage);
