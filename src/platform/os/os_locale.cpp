/*
 * Maps single code points through one locale object, made at the first call and shared by the
 * later ones.
 */
#include "platform/os/os_locale.h"

#include <langinfo.h>
#include <locale.h>
#include <wctype.h>

#include <cstring>

namespace {
// The user's default when it classifies UTF-8 (our texts always are), else C.UTF-8.
locale_t CaseLocale() {
    // A function-local static is initialised once even when threads race here; it is never freed,
    // since each later call uses it.
    static const locale_t loc = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
        if (l) {
            const char* cs = nl_langinfo_l(CODESET, l);
            if (cs && (strcmp(cs, "UTF-8") == 0 || strcmp(cs, "utf8") == 0)) return l;
            // A locale with another codeset is released before the fallbacks are tried.
            freelocale(l);
        }
        l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        if (!l) l = newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(nullptr));
        return l;
    }();
    return loc;
}
}  // namespace

uint32_t OS_UpperCase(uint32_t c) {
    const locale_t loc = CaseLocale();
    if (!loc) return c;
    const wint_t w = static_cast<wint_t>(c);
    // Only a lower-case character is mapped: a digit or a capital comes back as it was.
    return iswlower_l(w, loc) ? static_cast<uint32_t>(towupper_l(w, loc)) : c;
}

uint32_t OS_LowerCase(uint32_t c) {
    const locale_t loc = CaseLocale();
    if (!loc) return c;
    const wint_t w = static_cast<wint_t>(c);
    return iswupper_l(w, loc) ? static_cast<uint32_t>(towlower_l(w, loc)) : c;
}
