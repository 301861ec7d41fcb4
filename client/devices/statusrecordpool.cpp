/*
 * Keeps the shared pool in a function-local static, which concurrent first callers construct once.
 */
#include "devices/statusrecordpool.h"

CStatusRecordPool& CStatusRecordPool::GetInstance()
{
    static CStatusRecordPool pool(1024, 1024);
    return pool;
}
