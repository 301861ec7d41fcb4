#pragma once
#include "cstring.h"

// The current language's text of an id, empty when the language file has none. Any thread.
CString LangText(int textId);
