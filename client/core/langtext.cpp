/*
 * Looks a text up in the shared table as a CString.
 */
#include "core/langtext.h"

#include "langtable.h"

CString LangText(int textId) { return CString(CLangTable::GetInstance()->GetString(textId).c_str()); }
