/*
 * Looks up the panel's texts in a language file of key=text lines and falls back on the module's
 * string table where a single text is asked for. TranslateDialogFrom walks the whole file and
 * hands each text to the matching control or to the title buffer, while FileText stops at the
 * first line with the wanted id. The overloads without a path take it from the application object,
 * and an empty path means that no file is opened. File texts are bytes of a code page; table texts
 * start as UTF-16 and are converted only for the narrow functions.
 */
#include "langtext.h"
#include "langtitle.h"
#include <stdlib.h>
#include <string.h>
#include "ctunedeckapp.h"
#include "cstdiofileex.h"
#include "cwinapp.h"
#include "lock.h"

namespace {

CLock& LanguageLock()
{
    static CLock lock;
    return lock;
}

// Splits at the first equals sign, so the text may contain more of them: "12=a=b" gives key "12"
// and text "a=b". A line without one is no entry.
bool SplitEntry(const std::string& line, std::string& key, std::string& text)
{
    size_t equals = line.find('=');
    if (equals == std::string::npos)
        return false;
    key = line.substr(0, equals);
    text = line.substr(equals + 1);
    return true;
}

bool StartsWith(const std::string& text, const char* prefix) { return text.compare(0, strlen(prefix), prefix) == 0; }

void SetControlText(HWND dialog, int id, const std::string& text)
{
    if (!dialog)
        return;
    if (HWND control = ::GetDlgItem(dialog, id))
        ::SetWindowTextA(control, text.c_str());
}

}  // namespace

// Walks whole characters until the text or the room ends, keeping one byte for the terminator.
// With a size of 32, a double-byte character starting at offset 30 would need 32 bytes where 31
// are free, so the copy ends after 30. A null text gives an empty string.
void CopyCutText(char* destination, size_t size, const char* text, UINT codePage)
{
    if (!destination || size == 0)
        return;
    size_t out = 0;
    if (text) {
        while (text[out] && out < size - 1) {
            unsigned char c = static_cast<unsigned char>(text[out]);
            if (::IsDBCSLeadByteEx(codePage, c)) {
                // A lead byte needs its trail within the room left.
                if (!text[out + 1] || out + 2 > size - 1)
                    break;
                out += 2;
            } else {
                out += 1;
            }
        }
        memcpy(destination, text, out);
    }
    destination[out] = 0;
}

// The title buffer, when given, must hold kLangTitleSize bytes. Lines are applied in file order,
// so for a repeated id the last one stays.
void TranslateDialogFrom(const wchar_t* path, HWND dialog, int dialogId, char* title, UINT codePage)
{
    CAutoLock guard(&LanguageLock());
    if (!path || !*path)
        return;
    CStdioFileEx file;
    file.SetCodePage(codePage);
    if (!file.Open(path, CStdioFileEx::modeRead | CStdioFileEx::typeText))
        return;
    std::string line, key, text;
    while (file.ReadString(line)) {
        if (!SplitEntry(line, key, text))
            continue;
        if (StartsWith(key, "Ok")) {
            SetControlText(dialog, IDOK, text);
        } else if (StartsWith(key, "Cancel")) {
            SetControlText(dialog, IDCANCEL, text);
        } else {
            // atoi gives 0 for a key that does not start with a number, so comments and unknown
            // names are passed over here. An empty text leaves the control with the one it has.
            int number = atoi(key.c_str());
            if (number <= 0 || text.empty())
                continue;
            if (number == dialogId) {
                if (title)
                    CopyCutText(title, kLangTitleSize, text.c_str(), codePage);
            } else {
                SetControlText(dialog, number, text);
            }
        }
    }
}

void TranslateDialog(HWND dialog, int dialogId, char* title)
{
    CtunedeckApp* app = CtunedeckApp::GetInstance();
    TranslateDialogFrom(app ? app->GetLangPath() : L"", dialog, dialogId, title);
}

// A null dialog makes every control update a no-op, so only the line with the dialog's id has an
// effect. The buffer is cleared first because nothing is written to it when that line is absent.
void LangDialogTitle(int dialogId, char* title)
{
    memset(title, 0, kLangTitleSize);
    TranslateDialog(nullptr, dialogId, title);
}

std::string LoadTableText(int id, UINT codePage)
{
    const wchar_t* text = nullptr;
    // With a buffer size of 0, LoadStringW returns a pointer to the resource text itself instead
    // of copying it. That text need not be terminated, so the returned length must go along with
    // it.
    int length = ::LoadStringW(AfxGetResourceHandle(), static_cast<UINT>(id), reinterpret_cast<LPWSTR>(&text), 0);
    if (length <= 0 || !text)
        return std::string();
    return WideToCodePage(text, length, codePage);
}

namespace {

// The file's own text for id, empty when it has none.
std::string FileText(const wchar_t* path, int id, UINT codePage)
{
    std::string result;
    CStdioFileEx file;
    file.SetCodePage(codePage);
    if (path && *path && file.Open(path, CStdioFileEx::modeRead | CStdioFileEx::typeText)) {
        std::string line, key, text;
        while (file.ReadString(line)) {
            if (SplitEntry(line, key, text) && atoi(key.c_str()) == id) {
                result = text;
                break;
            }
        }
    }
    return result;
}

}  // namespace

std::string GetLangText(const wchar_t* path, int id, UINT codePage)
{
    std::string result = FileText(path, id, codePage);
    // A line that is present but has an empty text counts as missing too, and the table's text is
    // used.
    if (result.empty())
        result = LoadTableText(id, codePage);
    return result;
}

// Only a text from the file passes through the ANSI code page; the table's text is taken as UTF-16
// directly, so no character is lost.
std::wstring LangTextW(int id)
{
    CtunedeckApp* app = CtunedeckApp::GetInstance();
    const std::string text = FileText(app ? app->GetLangPath() : L"", id, CP_ACP);
    return text.empty() ? LoadTableTextW(id) : WideText(text);
}

std::string GetLangText(int id)
{
    CtunedeckApp* app = CtunedeckApp::GetInstance();
    return GetLangText(app ? app->GetLangPath() : L"", id);
}

std::wstring WideText(const std::string& text, UINT codePage)
{
    if (text.empty())
        return std::wstring();
    // One UTF-16 unit per byte is enough room, since double-byte characters take fewer units than
    // bytes; the string is then cut to the count really written, or to nothing on failure.
    std::wstring wide(text.size(), L'\0');
    int n = ::MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), &wide[0],
                                  static_cast<int>(wide.size()));
    wide.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return wide;
}

std::wstring LoadTableTextW(int id)
{
    const wchar_t* text = nullptr;
    int length = ::LoadStringW(AfxGetResourceHandle(), static_cast<UINT>(id), reinterpret_cast<LPWSTR>(&text), 0);
    return length > 0 && text ? std::wstring(text, static_cast<size_t>(length)) : std::wstring();
}
