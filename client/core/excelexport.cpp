/*
 * Turns a list control into an Excel 97 file in stages: the operator names the target, the
 * captions and cells are copied into a table, and the table becomes a byte vector that is stored
 * as one stream of a compound file. ExportListToExcel drives the stages and shows the error of a
 * failed write, which WriteExcelFile hands back as an HRESULT. Every record passes through one
 * CRecordWriter, which appends bytes and fills in each length afterwards. Row and column numbers
 * are stored in 16 bits, so the table's limits are checked before the workbook is built.
 */
#include "core/excelexport.h"
#include <objbase.h>
#include <map>
#include <string>
#include "cfiledialog.h"
#include "cwinapp.h"
#include "core/langtext.h"
#include "messageboxdlg.h"

namespace {


// ---- BIFF8 records ---------------------------------------------------------------------------

const WORD kBof = 0x0809, kEof = 0x000A, kCodePage = 0x0042, kWindow1 = 0x003D, kFont = 0x0031, kXf = 0x00E0,
           kStyle = 0x0293, kBoundSheet = 0x0085, kSst = 0x00FC, kContinue = 0x003C, kDimensions = 0x0200,
           kWindow2 = 0x023E, kLabelSst = 0x00FD;
// Counts the data alone, without the four bytes of id and length, just as RecordLength does.
const size_t kMaxRecordData = 8224;
const int kCellXf = 15;           // 15 style formats come first
const int kMaxCellChars = 32767;  // what one Excel cell holds

// Appends little-endian records to one growing vector. Begin leaves the length at zero and End
// fills it in. Only one start is remembered, so a record must be ended before the next begins, and
// records cannot nest.
class CRecordWriter {
public:
    std::vector<BYTE> bytes;

    void Begin(WORD id)
    {
        m_start = bytes.size();
        Word(id);
        Word(0);
    }
    void End()
    {
        // The four bytes taken off are the id and the length itself. The code page record, with
        // its single word 1200, comes out as 42 00 02 00 B0 04: length 2.
        size_t length = bytes.size() - m_start - 4;
        bytes[m_start + 2] = static_cast<BYTE>(length & 0xFF);
        bytes[m_start + 3] = static_cast<BYTE>(length >> 8);
    }
    size_t RecordLength() const { return bytes.size() - m_start - 4; }
    void Byte(BYTE b) { bytes.push_back(b); }
    void Word(WORD w)
    {
        bytes.push_back(static_cast<BYTE>(w & 0xFF));
        bytes.push_back(static_cast<BYTE>(w >> 8));
    }
    void Dword(DWORD d)
    {
        Word(static_cast<WORD>(d & 0xFFFF));
        Word(static_cast<WORD>(d >> 16));
    }
    void Chars(const wchar_t* p, size_t n)
    {
        for (size_t i = 0; i < n; ++i)
            Word(static_cast<WORD>(p[i]));
    }
    void Empty(WORD id)
    {
        Begin(id);
        End();
    }

private:
    // An offset rather than a pointer, because the vector may move its bytes as it grows.
    size_t m_start = 0;
};

void WriteBof(CRecordWriter& w, WORD type)
{
    w.Begin(kBof);
    w.Word(0x0600);  // BIFF8
    w.Word(type);
    w.Word(0x0DBB);
    w.Word(0x07CC);
    w.Dword(0);
    w.Dword(0x00000006);
    w.End();
}

void WriteFont(CRecordWriter& w)
{
    w.Begin(kFont);
    w.Word(200);  // 10 points
    w.Word(0);
    w.Word(0x7FFF);  // automatic colour
    w.Word(400);     // normal weight
    w.Word(0);
    w.Byte(0);
    w.Byte(0);
    w.Byte(0);
    w.Byte(0);
    // The length byte and the count given to Chars both state this name's five letters; change all
    // three together.
    const wchar_t* name = L"Arial";
    w.Byte(5);
    w.Byte(1);
    w.Chars(name, 5);
    w.End();
}

void WriteXf(CRecordWriter& w, bool style)
{
    w.Begin(kXf);
    w.Word(0);                        // font
    w.Word(0);                        // number format: General
    w.Word(style ? 0xFFF5 : 0x0001);  // style format / locked cell format of parent 0
    w.Byte(0x20);                     // bottom aligned
    w.Byte(0);
    w.Byte(0);
    w.Byte(style ? 0x00 : 0xF8);
    w.Dword(0);
    w.Dword(0);
    w.Word(0x20C0);
    w.End();
}

// The shared string table, split into CONTINUE records where it outgrows one record. A string's
// three header bytes never straddle two records; its characters may, and a continued run starts
// with the options byte again.
void WriteSst(CRecordWriter& w, const std::vector<std::wstring>& strings, DWORD total)
{
    // The first count is of cells, repeats included, the second of distinct strings.
    w.Begin(kSst);
    w.Dword(total);
    w.Dword(static_cast<DWORD>(strings.size()));
    for (const std::wstring& s : strings) {
        // Three bytes of header and two for a first character must fit. At a length of 8219 they
        // just do: the header ends at 8222 and one character fills the record to 8224.
        if (w.RecordLength() + 3 + 2 > kMaxRecordData) {
            w.End();
            w.Begin(kContinue);
        }
        w.Word(static_cast<WORD>(s.size()));
        w.Byte(1);  // UTF-16 characters
        size_t at = 0;
        while (at < s.size()) {
            // Counted in whole characters. After a CONTINUE's options byte it is (8224 - 1) / 2 =
            // 4111, and the odd byte stays unused.
            size_t room = (kMaxRecordData - w.RecordLength()) / 2;
            if (room == 0) {
                w.End();
                w.Begin(kContinue);
                w.Byte(1);
                continue;
            }
            size_t n = s.size() - at < room ? s.size() - at : room;
            w.Chars(s.data() + at, n);
            at += n;
        }
    }
    w.End();
}

std::wstring CellText(const CString& text)
{
    std::wstring s(static_cast<LPCWSTR>(text));
    // Cut before the string is looked up, so texts that differ only past the limit share one
    // entry, and the length fits the 16-bit field in WriteSst.
    if (s.size() > static_cast<size_t>(kMaxCellChars))
        s.resize(kMaxCellChars);
    return s;
}

CString SystemErrorText(HRESULT hr)
{
    wchar_t* buffer = nullptr;
    // No arguments are passed, so inserts such as %1 must be ignored. The system allocates the
    // buffer, which is why it is released with LocalFree.
    DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(hr), 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    CString text;
    if (n && buffer) {
        text = buffer;
        // System messages end with a line break, which would show in the message box.
        text.TrimRight();
    } else {
        wchar_t code[32];
        _snwprintf(code, 32, L"0x%08lX", static_cast<unsigned long>(hr));
        code[31] = 0;
        text = code;
    }
    if (buffer)
        LocalFree(buffer);
    return text;
}

}  // namespace

// Filters first, then trims and cuts: "'Trips: A/B'" loses the colon and the slash, then both
// apostrophes, and becomes "Trips AB".
CString MakeExcelSheetName(LPCWSTR name)
{
    std::wstring s;
    for (const wchar_t* p = name ? name : L""; *p; ++p) {
        if (wcschr(L":\\/?*[]", *p) || *p < 0x20)
            continue;
        s.push_back(*p);
    }
    while (!s.empty() && s.front() == L'\'')
        s.erase(s.begin());
    if (s.size() > 31)
        s.resize(31);
    // Done after the cut, since cutting at 31 characters can leave an apostrophe at the end.
    while (!s.empty() && s.back() == L'\'')
        s.pop_back();
    if (s.empty())
        s = L"Sheet1";
    return CString(s.c_str());
}

std::vector<BYTE> BuildExcelWorkbook(const CString& sheetName, const ExcelTable& table)
{
    // Strings in order of first use; every cell points into the table.
    std::vector<std::wstring> strings;
    std::map<std::wstring, DWORD> index;
    DWORD total = 0;
    // Gives a text's index in the string table, adding it on first use. Captions A, B and a row A,
    // A give the indexes 0, 1, 0, 0, with a total of 4 and two strings.
    auto intern = [&](const CString& text) {
        std::wstring s = CellText(text);
        ++total;
        auto it = index.find(s);
        if (it != index.end())
            return it->second;
        DWORD i = static_cast<DWORD>(strings.size());
        index.emplace(s, i);
        strings.push_back(s);
        return i;
    };
    struct Cell {
        WORD row, col;
        DWORD sst;
    };
    std::vector<Cell> cells;
    WORD columns = static_cast<WORD>(table.captions.size());
    for (WORD c = 0; c < columns; ++c)
        cells.push_back({0, c, intern(table.captions[c])});
    // Row 0 is taken by the captions, so item r goes to row r + 1; the last item allowed, 65534,
    // lands on 65535, the largest WORD. A short row simply has fewer cells, and cells beyond the
    // captions are dropped.
    for (size_t r = 0; r < table.rows.size(); ++r)
        for (WORD c = 0; c < columns && c < table.rows[r].size(); ++c)
            cells.push_back({static_cast<WORD>(r + 1), c, intern(table.rows[r][c])});

    CRecordWriter w;
    WriteBof(w, 0x0005);
    w.Begin(kCodePage);
    w.Word(1200);  // UTF-16
    w.End();
    w.Begin(kWindow1);
    w.Word(0);
    w.Word(0);
    w.Word(0x4000);
    w.Word(0x2000);
    w.Word(0x0038);
    w.Word(0);
    w.Word(0);
    w.Word(1);
    w.Word(0x0258);
    w.End();
    for (int i = 0; i < 5; ++i)
        WriteFont(w);  // index 4 is never used by readers
    for (int i = 0; i < kCellXf; ++i)
        WriteXf(w, true);
    // Written after the 15 style formats, this one gets index 15, the kCellXf that every cell
    // record names. The order must stay.
    WriteXf(w, false);
    w.Begin(kStyle);
    w.Word(0x8000);  // built-in "Normal" on format 0
    w.Byte(0);
    w.Byte(0xFF);
    w.End();
    w.Begin(kBoundSheet);
    size_t sheetOffsetAt = w.bytes.size();
    w.Dword(0);  // patched below
    w.Byte(0);
    w.Byte(0);
    std::wstring name(static_cast<LPCWSTR>(MakeExcelSheetName(sheetName)));
    // One byte is enough, as MakeExcelSheetName gives at most 31 characters.
    w.Byte(static_cast<BYTE>(name.size()));
    w.Byte(1);
    w.Chars(name.data(), name.size());
    w.End();
    WriteSst(w, strings, total);
    w.Empty(kEof);

    // The sheet's position counts from the start of the stream and is known only once the globals
    // are complete, so it is written back over the four zero bytes, lowest byte first.
    DWORD sheetOffset = static_cast<DWORD>(w.bytes.size());
    for (int i = 0; i < 4; ++i)
        w.bytes[sheetOffsetAt + i] = static_cast<BYTE>(sheetOffset >> (8 * i));

    WriteBof(w, 0x0010);
    w.Begin(kDimensions);
    w.Dword(0);
    // The bound is one past the last row: ten items use rows 0 to 10, and 11 is stored.
    w.Dword(static_cast<DWORD>(table.rows.size() + 1));
    w.Word(0);
    w.Word(columns);
    w.Word(0);
    w.End();
    w.Begin(kWindow2);
    w.Word(0x06B6);
    w.Word(0);
    w.Word(0);
    w.Dword(0x40);
    w.Word(0);
    w.Word(0);
    w.Dword(0);
    w.End();
    for (const Cell& cell : cells) {
        w.Begin(kLabelSst);
        w.Word(cell.row);
        w.Word(cell.col);
        w.Word(kCellXf);
        w.Dword(cell.sst);
        w.End();
    }
    w.Empty(kEof);
    return w.bytes;
}

HRESULT WriteExcelFile(const CString& path, const CString& sheetName, const ExcelTable& table)
{
    // No sheet without a column, and none a reader would refuse.
    if (table.captions.empty() || table.captions.size() > static_cast<size_t>(kExcelMaxColumns) ||
        table.rows.size() > static_cast<size_t>(kExcelMaxItems))
        return E_INVALIDARG;
    std::vector<BYTE> workbook = BuildExcelWorkbook(sheetName, table);

    // The folder keeps its backslash: "C:\out\a.xls" gives "C:\out\", and a bare "a.xls" gives the
    // current folder.
    CString folder = path;
    int slash = folder.ReverseFind(L'\\');
    folder = slash >= 0 ? folder.Left(slash + 1) : CString(L".\\");
    wchar_t temp[MAX_PATH] = {};
    // This call also creates the empty file, so from here on each failure has to reach the
    // DeleteFileW at the end.
    if (!GetTempFileNameW(folder, L"xls", 0, temp))
        return HRESULT_FROM_WIN32(GetLastError());

    HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // A thread already in another apartment model makes the call fail, yet COM is usable there.
    // Only a success, S_FALSE included, is balanced by CoUninitialize; the result itself is not an
    // error of the export.
    bool uninit = SUCCEEDED(hr);
    IStorage* storage = nullptr;
    hr = StgCreateDocfile(temp, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &storage);
    if (SUCCEEDED(hr)) {
        IStream* stream = nullptr;
        hr = storage->CreateStream(L"Workbook", STGM_CREATE | STGM_WRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &stream);
        if (SUCCEEDED(hr)) {
            ULONG written = 0;
            hr = stream->Write(workbook.data(), static_cast<ULONG>(workbook.size()), &written);
            // A short write may still report success, so the byte count is compared too.
            if (SUCCEEDED(hr) && written != workbook.size())
                hr = STG_E_MEDIUMFULL;
            stream->Release();
        }
        if (SUCCEEDED(hr))
            hr = storage->Commit(STGC_DEFAULT);
        // The storage holds the file exclusively, so it must be released before the move below.
        storage->Release();
    }
    if (uninit)
        CoUninitialize();
    // Beside the target, the move is one rename: the old file stays whole until the new one is.
    if (SUCCEEDED(hr) && !MoveFileExW(temp, path, MOVEFILE_REPLACE_EXISTING))
        hr = HRESULT_FROM_WIN32(GetLastError());
    if (FAILED(hr))
        DeleteFileW(temp);
    return hr;
}

// Tries each prefix that ends before a backslash: "C:\a\b.xls" gives "C:" and "C:\a". Failures are
// ignored because most folders already exist; the last check decides. For a file not yet written
// the answer is therefore false even when its folders were made.
bool CreatePathFolders(LPCWSTR path, bool isFile)
{
    std::wstring s(path ? path : L"");
    for (size_t i = 1; i < s.size(); ++i)
        if (s[i] == L'\\')
            CreateDirectoryW(s.substr(0, i).c_str(), nullptr);
    if (!isFile)
        CreateDirectoryW(s.c_str(), nullptr);
    return GetFileAttributesW(s.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool PrepareExcelPath(const CString& path)
{
    CreatePathFolders(path, true);
    if (GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES)
        return true;
    // The old file is replaced only once the new one is written (a failed export keeps it), so
    // here it is only asked whether it could be: not a folder, not read-only, not held open.
    HANDLE old = CreateFileW(path, GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // A folder ends up here as well, since CreateFileW opens one only with
    // FILE_FLAG_BACKUP_SEMANTICS. OPEN_EXISTING leaves the content of a file that does open as it
    // was.
    if (old == INVALID_HANDLE_VALUE) {
        ShowMessageById(35054, 0);
        return false;
    }
    CloseHandle(old);
    return true;
}

bool AskExcelFileName(CString& path)
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    wchar_t name[64];
    _snwprintf(name, 64, L"%04d%02d%02d%02d%02d%02d.xls", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute,
               now.wSecond);
    name[63] = 0;
    CString filter = LangText(35055) + L"|*.xls||";
    CFileDialog dialog(FALSE, L"xls", name, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter);
    CString title = LangText(35051);
    // The dialog keeps only the pointer, so the title string has to live until DoModal returns.
    dialog.m_ofn.lpstrTitle = title;
    if (dialog.DoModal() != IDOK)
        return false;
    path = dialog.GetPathName();
    return PrepareExcelPath(path);
}

ExcelTable ReadListForExcel(CListCtrl* pList, int columns)
{
    ExcelTable table;
    for (int i = 0; i < columns; ++i) {
        wchar_t caption[100] = {};
        LVCOLUMNW column = {};
        column.mask = LVCF_TEXT;
        column.pszText = caption;
        column.cchTextMax = 100;
        // The first missing column ends the captions, and the rows below read only as many columns
        // as were found, so both stay aligned.
        if (!pList->GetColumn(i, &column))
            break;
        table.captions.push_back(CString(caption));
    }
    int count = pList->GetItemCount();
    table.rows.resize(count);
    for (int j = 0; j < count; ++j)
        for (size_t i = 0; i < table.captions.size(); ++i)
            table.rows[j].push_back(pList->GetItemText(j, static_cast<int>(i)));
    return table;
}

void ExportListToExcel(CListCtrl* pList, LPCWSTR sheetName)
{
    HWND header = pList->GetHeaderCtrl();
    // A list with seven columns exports five; one with two or fewer, or without a header, is
    // refused below.
    int columns = header ? static_cast<int>(::SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)) - 2 : 0;
    int items = pList->GetItemCount();
    if (items <= 0)
        return;
    if (items > kExcelMaxItems) {
        ShowMessageText(SystemErrorText(HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE)), 0);
        return;
    }
    // Said before the file is asked for: neither would give a sheet worth the name.
    if (columns <= 0) {
        ShowMessageById(35056, 0);
        return;
    }
    if (columns > kExcelMaxColumns) {
        ShowMessageById(35057, 0);
        return;
    }
    CString path;
    if (!AskExcelFileName(path))
        return;
    ExcelTable table = ReadListForExcel(pList, columns);
    HRESULT hr = WriteExcelFile(path, sheetName, table);
    if (FAILED(hr)) {
        ShowMessageText(SystemErrorText(hr), 0);
        return;
    }
    CString done = LangText(35053) + path + L"!";
    CWinApp* app = AfxGetApp();
    ::MessageBoxW(::GetActiveWindow(), done, app ? static_cast<LPCWSTR>(app->m_strAppName) : L"", MB_OK);
}
