#pragma once

// Makes allocations on the calling thread fail while an object of this class lives, so that a test
// can reach the paths where memory runs out. Other threads allocate as usual. A program that links
// vx_alloc_fault has its operator new and delete replaced (by malloc and free otherwise).
class CAllocationFault {
public:
    enum Forms {
        kNothrowOnly,  // new (std::nothrow) gives null; plain new works
        kEvery,        // new (std::nothrow) gives null and plain new throws std::bad_alloc
    };
    explicit CAllocationFault(Forms forms = kEvery);
    ~CAllocationFault();
    CAllocationFault(const CAllocationFault&) = delete;
    CAllocationFault& operator=(const CAllocationFault&) = delete;

    // How many allocations failed on this thread while this object lived.
    int Failed() const;

private:
    int m_nPreviousForms;
    int m_nFailedAtStart;
};
