/*
 * Turns a location into a new search object that the caller owns and must delete.
 */
#include "video/records/recordsearchfactory.h"
#include "video/records/localrecordsearch.h"
#include "video/records/serverrecordsearch.h"

CRecordSearch* CreateRecordSearch(int location, int fileType)
{
    switch (location) {
    case RECORD_LOCATION_DEVICE:
    case RECORD_LOCATION_STORAGE:
    case RECORD_LOCATION_DOWNLOAD:
        return new CServerRecordSearch(location, fileType);
    case RECORD_LOCATION_LOCAL:
        // The file type is not passed on to a local search.
        return new CLocalRecordSearch(location);
    default:
        return nullptr;
    }
}
