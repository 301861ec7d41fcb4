/*
 * Fetches a language text by id from the shared language table and returns it as a string object.
 */
#include "uitext.h"

#include "langtable.h"

CString UiText(int textId) { return CString(CLangTable::GetInstance()->GetString(textId)); }
