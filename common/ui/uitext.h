#pragma once
#include "cstring.h"

// The toolkit's one lookup of a language text: the current language's text of an id, empty when the
// language file has none. Any thread. (The client above the toolkit has its own, LangText.)
CString UiText(int textId);
