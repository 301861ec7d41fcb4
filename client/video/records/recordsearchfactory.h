#pragma once
#include "video/records/recordsearch.h"

// A new search for the location (1, 2 and 4 through the server search, 3 on the local disk); null
// for any other location.
CRecordSearch* CreateRecordSearch(int location, int fileType);
