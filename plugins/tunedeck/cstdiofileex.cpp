/*
 * Reads a text file line by line and returns each line as bytes without its line end. Open looks
 * for the UTF-16 mark and so settles which of two readers ReadString uses; the wide one converts
 * through WideToCodePage, the other passes bytes through unchanged. The object owns its file
 * handle, and opening again closes the previous file first.
 */
#include "cstdiofileex.h"

CStdioFileEx::CStdioFileEx() : m_pFile(nullptr), m_bIsUnicode(false), m_nCodePage(CP_ACP) {}

CStdioFileEx::~CStdioFileEx() { Close(); }

bool CStdioFileEx::IsUnicodeFile(const wchar_t* path)
{
    FILE* file = path ? _wfopen(path, L"rb") : nullptr;
    if (!file)
        return false;
    unsigned char mark[2] = {};
    bool unicode = fread(mark, 1, 2, file) == 2 && mark[0] == 0xFF && mark[1] == 0xFE;
    fclose(file);
    return unicode;
}

bool CStdioFileEx::Open(const wchar_t* path, unsigned flags)
{
    Close();
    m_bIsUnicode = false;
    if (!path || (flags & (modeWrite | modeReadWrite | modeCreate)))
        return false;
    // With typeBinary the mark is not looked for, so even a UTF-16 file is read as plain bytes.
    if (!(flags & typeBinary))
        m_bIsUnicode = IsUnicodeFile(path);
    // Both kinds are read as bytes: line ends are taken off by ReadString, not by the runtime.
    m_pFile = _wfopen(path, L"rb");
    return m_pFile != nullptr;
}

void CStdioFileEx::Close()
{
    if (m_pFile)
        fclose(m_pFile);
    m_pFile = nullptr;
}

bool CStdioFileEx::ReadString(std::string& line)
{
    line.clear();
    if (!m_pFile)
        return false;
    if (!(m_bIsUnicode ? ReadWideLine(line) : ReadAnsiLine(line)))
        return false;
    size_t n = line.size();
    // "abc\r\n" shrinks from 5 to 3 characters. A blank line comes back empty with true, so
    // callers must end their loop on the return value, not on an empty line.
    if (n >= 2 && line[n - 2] == '\r' && line[n - 1] == '\n')
        line.resize(n - 2);
    else if (n >= 1 && (line[n - 1] == '\r' || line[n - 1] == '\n'))
        line.resize(n - 1);
    return true;
}

bool CStdioFileEx::ReadWideLine(std::string& line)
{
    // Position 0 means nothing was read yet, so the two mark bytes are skipped once.
    if (ftell(m_pFile) == 0 && fseek(m_pFile, 2, SEEK_SET) != 0)
        return false;
    wchar_t buffer[kMaxWideLine];
    int count = 0;
    while (count < kMaxWideLine) {
        unsigned char pair[2];
        if (fread(pair, 1, 2, m_pFile) != 2)
            break;
        // Low byte first: 0x87 0x65 becomes 0x6587.
        buffer[count++] = static_cast<wchar_t>(pair[0] | (pair[1] << 8));
        if (buffer[count - 1] == L'\n')
            break;
    }
    // Only an end of file with nothing collected fails; a last line without a newline is still
    // returned.
    if (count == 0)
        return false;
    line = WideToCodePage(buffer, count, m_nCodePage);
    return true;
}

bool CStdioFileEx::ReadAnsiLine(std::string& line)
{
    // An int, so that a 0xFF byte stays distinct from EOF.
    int c;
    bool any = false;
    while ((c = fgetc(m_pFile)) != EOF) {
        any = true;
        line.push_back(static_cast<char>(c));
        if (c == '\n')
            break;
    }
    return any;
}

std::string WideToCodePage(const wchar_t* text, int length, UINT codePage)
{
    if (!text || length <= 0)
        return std::string();
    // UTF-8 takes no replacement character.
    const bool utf8 = codePage == CP_UTF8;
    const char replacement[] = "#";
    // The first call only measures. The length is passed explicitly, so no terminating zero is
    // counted or needed.
    int bytes = ::WideCharToMultiByte(codePage, 0, text, length, nullptr, 0, utf8 ? nullptr : replacement, nullptr);
    if (bytes <= 0)
        return std::string();
    std::string out(static_cast<size_t>(bytes), '\0');
    bytes = ::WideCharToMultiByte(codePage, 0, text, length, &out[0], bytes, utf8 ? nullptr : replacement, nullptr);
    out.resize(bytes > 0 ? static_cast<size_t>(bytes) : 0);
    return out;
}
