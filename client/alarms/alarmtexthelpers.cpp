/*
 * Joins, breaks and decodes the short strings from which the alarm and popup texts are built,
 * keeping no state between calls.
 */
#include "alarms/alarmtexthelpers.h"
#include "devices/devtext.h"
#include "core/langtext.h"
#include "uiformat.h"

void AppendSeparatorOnce(CString& text, wchar_t separator)
{
    int length = text.GetLength();
    // With a comma as separator, both "a" and "a," become "a,", so joined texts get no doubled
    // separator.
    if (length > 0 && text[length - 1] != separator)
        text += separator;
}

void AppendWithSeparator(CString& text, const CString& addition, wchar_t separator)
{
    if (addition.IsEmpty())
        return;
    AppendSeparatorOnce(text, separator);
    text += addition;
}

CString JoinLabeledText(const CString& accumulated, int labelTextId, const CString& value)
{
    if (value.IsEmpty())
        return accumulated;
    CString out = accumulated;
    if (!out.IsEmpty())
        out += L",";
    out += LangText(labelTextId) + L":" + value;
    return out;
}

CString FormatSeconds(int seconds) { return FormatDuration(seconds); }

CString InsertLineBreaks(const CString& text)
{
    // Positions count in the text as it grows, breaks included.
    const int kRun = 40;
    CString out;
    int from = kRun;
    for (int i = 0; i < text.GetLength(); ++i) {
        const int at = out.GetLength();
        out += text[i];
        // A comma at index 39 is passed over, while one at index 40 gets a break. That sets from
        // to 81, and as the output is then 46 long, 35 more characters must come before the next
        // comma that breaks.
        if (text[i] == L',' && at >= from) {
            out += L"<br/>";
            from = at + kRun + 1;
        }
    }
    return out;
}

void AppendHtmlLine(CString& html, const CString& label, const CString& value)
{
    html += L"<span class ='b'>";
    html += label;
    html += L":";
    html += L"</span>";
    html += value;
    html += L"<br/>";
}

CString ReadRecordText(const char* field, size_t width) { return DecodeAnsiText(field, width); }
