#include "alarmtexthelpers.h"

void AppendSeparatorOnce(CString& text, wchar_t separator) {}
void AppendWithSeparator(CString& text, const CString& addition, wchar_t separator) {}
CString JoinLabeledText(const CString& accumulated, int labelTextId, const CString& value) { return accumulated; }
CString FormatSeconds(int seconds) { return CString(); }
CString InsertLineBreaks(const CString& text) { return text; }
void AppendHtmlLine(CString& html, const CString& label, const CString& value) {}
CString EscapeHtmlText(const CString& text) { return text; }
CString ReadRecordText(const char* field, size_t width) { return CString(); }
CString AlarmLangText(int textId) { return CString(); }
