#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>

// Finds, in C++ sources and resource scripts, every language text id the program can ask the
// language table for. It reads tokens, not meaning, so the code follows one convention that makes
// an id visible: a value that is a text id is a literal, a named constant, or travels under a name
// ending in TextId / TextIds / TipId / LanguageId. The rules:
//
// 1. Lookups. CLangTable's GetString and Lookup (called through CLangTable::GetInstance()-> or a
//    CLangTable* variable) and every wrapper of them (a function of one int parameter whose body
//    hands that parameter to GetString or Lookup) are lookups, in its own file and where a header
//    that declares it is included. Each value of a lookup's argument
//    must be one of: a literal (the id), a named constant (its definition "const/constexpr ... NAME =
//    literal" or "#define NAME literal" gives the id), a literal plus or minus something (a computed
//    id: its base must be in the table of computed ranges the walk is given), or an expression whose
//    name ends as above (the id was picked up where that name got it). Anything else is a problem:
//    the walk cannot tell which text it asks for.
//    A value is a branch of ?: (the condition is not), so "flag ? 10103 : 10003" gives both ids.
// 2. Parameters. A parameter named as above makes that argument of every call of the function a
//    text-id position (within the file, or everywhere when declared in a header): literals, named
//    constants and computed ids there are ids. When every declaration of the function has the name
//    there, the argument is held to rule 1's strictness too; an overload taking a text there is not.
// 3. Names. Wherever a name as above gets a value, the value gives ids: "NAME = ...", an array
//    "NAME[] = {...}", an initializer "Type NAME{...}", "NAME.push_back(...)", "for (int NAME : {...})",
//    and "return ..." inside a function of such a name.
// 4. Tables. A struct whose member is named as above makes that member of each brace of its
//    aggregate initializers a text-id position: arrays "S name[] = {{...}, ...}", "std::vector<S>
//    name = {...}", declarators right after the struct's own braces, and "return {...}" in a function
//    returning S.
// 5. Resource scripts. A caption made of digits only in a dialog or menu template would be a text id
//    replaced at run time; the templates here carry empty captions that the code fills (rules 1-4).
//    Not so in the configuration panel plug-in, whose templates are translated from its own files.
// 6. Text targets. Where the code gives a control a language text, the control id is a target of the
//    file's library (Scope) and of the file: the first member of a row of a table whose struct has a text-id member
//    (rule 4) when that member is not itself a text id, and the control of SetDlgItemText(W) whose
//    text argument holds a lookup or a name as above.
// 7. Templates. Every dialog template of the scripts is read: its caption and each control's text
//    with the control's id (resolved through the library's headers), for the caller to hold against
//    the targets or the library's language files.
class CTextIdWalk {
public:
    struct Use {
        std::string file;
        int line;
    };
    struct Problem {
        std::string file;
        int line;
        std::string what;
    };
    // Ids the code computes as base + offset, with the offsets it can add (first..last).
    struct ComputedRange {
        int base;
        int first;
        int last;
    };

    explicit CTextIdWalk(std::vector<ComputedRange> computed);

    static bool OwnLanguageFile(const std::string& path);
    // path: relative, with forward slashes; .h/.cpp are C++, .rc and .rc.in resource scripts.
    void AddFile(const std::string& path, const std::string& text);
    void Run();

    const std::map<int, std::vector<Use>>& Ids() const { return m_ids; }
    const std::vector<Problem>& Problems() const { return m_problems; }

    static bool IsTextIdName(const std::string& name);

    // The library a source belongs to: "plugins/<name>", "outside/<name>", "vaultkeep", or "vexra"
    // for the program and its common libraries.
    static std::string Scope(const std::string& path);
    // A template text that is shown as it stands: one with a letter of any script. Empty texts, text
    // ids (digits) and texts of digits, blanks and punctuation only (">>", "-") are not.
    static bool IsVisibleText(const std::string& text);

    struct TemplateText {
        std::string file;
        int line;
        std::string scope;
        std::string dialog;  // the template's name as written
        int dialogId;        // 0 when it cannot be resolved
        bool caption;        // the template's caption, else a control's text
        int control;         // the control's id; -1 for IDC_STATIC or one that cannot be resolved
        std::string text;    // as written, without the quotes
    };
    const std::vector<TemplateText>& Templates() const { return m_templates; }
    // Control ids that the code of each library gives a language text (rule 6).
    const std::map<std::string, std::set<int>>& Targets() const { return m_targets; }
    // Whether the code gives the template's control a language text: code in the files (a source and
    // its header) that name the template (IDD_... or "IDD = number"), or anywhere in its library when no file names it.
    bool Replaced(const TemplateText& t) const;

private:
    struct Token {
        enum Kind { Ident, Number, String, Punct } kind;
        std::string text;
        int line;
    };
    struct File {
        std::string path;
        std::string stem;
        bool header;
        bool script;
        std::vector<Token> toks;
        std::vector<int> match;
        std::map<std::string, std::set<int>> constants;
        std::vector<std::pair<int, int>> wrapperBodies;
        std::set<std::string> langTablePointers;
        std::set<std::string> includes;            // file names of its #include "..." lines
        std::set<std::string> oneIntDeclarations;  // functions a header declares with one int parameter
    };
    struct Range {
        int begin;
        int end;
    };
    // A name known per file stem, or everywhere ("*").
    typedef std::map<std::string, std::set<std::string>> Scoped;

    static std::vector<Token> Tokenize(const std::string& text);
    static std::vector<int> Match(const std::vector<Token>& toks);
    static std::vector<Range> Split(const File& f, int begin, int end, const char* separators);
    static std::vector<Range> Values(const File& f, int begin, int end);
    static std::vector<Range> Elements(const File& f, int begin, int end);
    static bool Is(const File& f, int i, const char* text);
    static bool InScope(const std::set<std::string>& scopes, const File& f);
    bool IsWrapperIn(const std::string& name, const File& f) const;

    void CollectConstants(File& f);
    void CollectFunctions(File& f);
    void CollectStructs(File& f);
    void Walk(File& f);
    void WalkScript(File& f);
    void ReadTemplates(File& f);
    bool ResolveId(const File& f, int begin, int end, int& id) const;
    void AddTarget(const File& f, int begin, int end);
    void WalkTable(File& f, int brace, const std::set<int>& fields, bool array);
    void Classify(File& f, int begin, int end, bool strict);
    void Add(int id, const File& f, int line);
    std::set<int> Constant(const File& f, const std::string& name) const;
    std::set<int> StructFields(const File& f, int begin, int end) const;

    std::vector<ComputedRange> m_computed;
    std::vector<File> m_files;
    std::map<std::string, std::set<int>> m_constants;
    Scoped m_wrappers;
    // function -> argument index -> scopes
    std::map<std::string, std::map<size_t, std::set<std::string>>> m_params;
    // function -> (scope, parameter names) per declaration
    std::map<std::string, std::vector<std::pair<std::string, std::vector<std::string>>>> m_decls;
    std::map<std::string, std::set<int>> m_structs;
    // (file index, closing brace) -> text-id fields of an anonymous or named struct defined there
    std::map<std::pair<size_t, int>, std::set<int>> m_structAt;
    std::map<int, std::vector<Use>> m_ids;
    std::vector<Problem> m_problems;
    std::vector<TemplateText> m_templates;
    std::map<std::string, std::set<int>> m_targets;
    std::map<std::string, std::set<int>> m_stemTargets;            // file stem -> control ids
    std::map<std::string, std::set<std::string>> m_templateUsers;  // IDD_ name -> file stems naming it
    std::map<int, std::set<std::string>> m_templateNumberUsers;    // "IDD = number" -> file stems
    // scope -> name -> value, from the scope's headers
    std::map<std::string, std::map<std::string, int>> m_scopeConstants;
};
