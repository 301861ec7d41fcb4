#pragma once
#include <windows.h>

// Points this program's import of a system function at a replacement while it lives: to stand in for
// behaviour Windows has and Wine lacks, or for a failure a test cannot bring about otherwise. Only
// calls made by this program's own code go through its import table; `module` names another module
// (a plug-in's library) whose imports are patched instead.
class ImportPatch {
public:
    ImportPatch(const wchar_t* dll, const char* function, void* replacement, HMODULE module = nullptr)
    {
        m_original = reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(dll), function));
        auto* base = reinterpret_cast<BYTE*>(module ? module : GetModuleHandleW(nullptr));
        auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew);
        const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
        for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); m_original && d->Name;
             ++d) {
            for (auto* slot = reinterpret_cast<void**>(base + d->FirstThunk); *slot; ++slot) {
                if (*slot == m_original)
                    m_slot = slot;
            }
        }
        if (m_slot)
            Set(replacement);
    }
    ~ImportPatch()
    {
        if (m_slot)
            Set(m_original);
    }
    ImportPatch(const ImportPatch&) = delete;
    ImportPatch& operator=(const ImportPatch&) = delete;
    bool Active() const { return m_slot != nullptr; }
    void* Original() const { return m_original; }

private:
    void Set(void* value)
    {
        DWORD old = 0;
        VirtualProtect(m_slot, sizeof(void*), PAGE_READWRITE, &old);
        *m_slot = value;
        VirtualProtect(m_slot, sizeof(void*), old, &old);
    }
    void* m_original = nullptr;
    void** m_slot = nullptr;
};
