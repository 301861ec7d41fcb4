#pragma once
#include <windows.h>
#include "shell/appinfo.h"

// The web root of the server: "http://<web address>:<web port>/" with the login server when the
// record names no web address, then the record's sub-path. Always terminated within `chars`.
void BuildServerWebRoot(const AppInfoRecord& info, LPCWSTR loginServer, wchar_t* buffer, size_t chars);
// Web root, release-notes page, "?lang=", language name.
void BuildReleaseNotesUrl(const AppInfoRecord& info, LPCWSTR loginServer, LPCWSTR languageName, wchar_t* buffer,
                          size_t chars);
