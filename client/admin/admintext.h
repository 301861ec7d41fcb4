#pragma once
#include "cstring.h"
#include "langtable.h"

// The current language's text of an id, for the device administration windows.
inline CString AdminText(int textId) { return CString(CLangTable::GetInstance()->GetString(textId).c_str()); }
