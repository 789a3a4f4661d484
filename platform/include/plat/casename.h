#pragma once
// Names a writer is given. Finding a file to read may ignore case (paths.h); a writer writes
// the name as given, and a file beside it whose name differs only in case is replaced only when
// the user agrees, as the editors ask before they replace a file.
#include <string>

#include "plat/types.h"

namespace plat {

// The path to write: its folders as FindPathNoCase finds them, the file's own name as given.
PLAT_API std::string WritePath(const std::string& path);
// The file beside `path` whose name differs from path's own only in case, while no file has
// that very name; empty when there is none.
PLAT_API std::string CaseTwin(const std::string& path);
// The editors' question before a file is replaced.
PLAT_API std::string ReplaceQuestion(const std::string& file);

// A writer's target for a name given: the path to write, and the twin it would replace. With a
// twin, Agreed() asks the user (OK or Cancel, Cancel the default, asked at most once) and Take()
// gives the twin the name given, so that the writer replaces it as it replaces any file: nothing
// of it is lost if the write then fails.
class PLAT_API CaseTarget {
public:
    explicit CaseTarget(const std::string& path);
    const std::string& Path() const { return m_path; }
    const std::string& Twin() const { return m_twin; }
    // True when there is no twin or the user agreed to replace it.
    bool Agreed(HWND owner, const char* caption);
    // True when there is no twin (any more) or it now has the name given.
    bool Take();
    // Asked, then taken.
    bool Claim(HWND owner, const char* caption) { return Agreed(owner, caption) && Take(); }

private:
    std::string m_path, m_twin;
    int m_answer = 0;  // 0 not asked, 1 agreed, -1 refused
};

}  // namespace plat
