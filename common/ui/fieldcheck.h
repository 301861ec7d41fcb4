#pragma once
#include <windows.h>
#include "cstring.h"
#include "cwnd.h"

// Checks of dialog fields. A check that fails selects the field's text and gives it the focus; the
// caller shows its own message.

// The control's text without leading and trailing white space.
CString GetDlgItemTrimmedText(CWnd* pDialog, int controlId);
void SelectAndFocusField(CWnd* pDialog, int controlId);
// Not empty, digits only.
bool ValidateDigitsField(CWnd* pDialog, int controlId);
// Not empty, digits only, 1 to 65535.
bool ValidatePortField(CWnd* pDialog, int controlId);
// Not empty, digits only, minimum to maximum.
bool ValidateNumberRange(CWnd* pDialog, int controlId, int minimum, int maximum);
// Not empty and resolvable (a host name is looked up, which may block).
bool ValidateHostField(CWnd* pDialog, int controlId);
// A dotted IPv4 address or a name that resolves to a non-zero address.
bool IsResolvableHost(LPCWSTR text);
// True (and the field selected and focused) when the trimmed text is empty.
bool IsFieldEmpty(CWnd* pDialog, int controlId);
