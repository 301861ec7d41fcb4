#pragma once
// The parts of a library's edge-policy table that are the same for every library. A Family names
// one kind of handle: `open` makes one, `probe` gives 0 only for a live handle of this family,
// `close` ends one and gives `refused` for a handle that is not live.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "allocfault.h"

template <class Handle>
struct EdgeFamily {
    const char* name;
    int (*open)(Handle*);
    int (*probe)(Handle);
    int (*close)(Handle);
    int refused;
};

// Null, a value never handed out and a closed handle are refused by every family; every family's
// live handle is refused by every other family and stays live.
template <class Handle, size_t N>
void ExpectOnlyLiveHandlesAccepted(const EdgeFamily<Handle> (&families)[N], Handle wild)
{
    std::vector<Handle> live;
    for (const auto& f : families) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(1, f.probe(Handle()));
        EXPECT_EQ(f.refused, f.close(Handle()));
        EXPECT_EQ(1, f.probe(wild));
        EXPECT_EQ(f.refused, f.close(wild));

        Handle stale = Handle();
        ASSERT_EQ(0, f.open(&stale));
        ASSERT_NE(Handle(), stale);
        EXPECT_EQ(0, f.probe(stale));
        EXPECT_EQ(0, f.close(stale));
        EXPECT_EQ(1, f.probe(stale));
        EXPECT_EQ(f.refused, f.close(stale)) << "a second close";

        Handle handle = Handle();
        ASSERT_EQ(0, f.open(&handle));
        live.push_back(handle);
    }
    for (size_t owner = 0; owner < live.size(); ++owner) {
        for (size_t other = 0; other < live.size(); ++other) {
            if (owner == other)
                continue;
            SCOPED_TRACE(std::string(families[owner].name) + " offered as " + families[other].name);
            EXPECT_EQ(1, families[other].probe(live[owner]));
            EXPECT_EQ(families[other].refused, families[other].close(live[owner]));
        }
    }
    for (size_t i = 0; i < live.size(); ++i) {
        SCOPED_TRACE(families[i].name);
        EXPECT_EQ(0, families[i].probe(live[i])) << "still live after the foreign calls";
        EXPECT_EQ(0, families[i].close(live[i]));
    }
}

// With every allocation failing, every family's Open fails with `failure` and a null handle.
template <class Handle, size_t N>
void ExpectOpensFailWithoutMemory(const EdgeFamily<Handle> (&families)[N], Handle wild, int failure = 1)
{
    for (const auto& f : families) {
        SCOPED_TRACE(f.name);
        Handle handle = wild;
        int result = 0, failed = 0;
        {
            CAllocationFault fault;
            result = f.open(&handle);
            failed = fault.Failed();
        }
        EXPECT_GT(failed, 0);
        EXPECT_EQ(failure, result);
        EXPECT_EQ(Handle(), handle);
    }
}
