/* The starter's and the launcher's one reading of the windows words (see
 * marriks_entry.h). */
#include "launcher/app/marriks_entry.h"

#include <strings.h>

/* The list is walked up to its null pointer, so each list passed in needs its closing 0; letter
   case is ignored. */
static int is_word(const char* word, const char* const* wanted)
{
    for (; *wanted != 0; ++wanted)
        if (strcasecmp(word, *wanted) == 0)
            return 1;
    return 0;
}

/* The later word wins, so "/n -graphics" gives 0 and "-graphics /n" gives 1; an automation word
   gives 0 at once, whatever stands before or after it. */
int marriks_no_windows_asked(int argc, char** argv)
{
    static const char* const none[] = {"-nographics", "/n", "/na", 0};
    static const char* const some[] = {"-graphics", "/graphics", 0};
    static const char* const automation[] = {"-automation", "/automation", 0};
    int noWindows = 0;
    for (int i = 1; i < argc; ++i) {
        if (is_word(argv[i], none))
            noWindows = 1;
        else if (is_word(argv[i], some))
            noWindows = 0;
        else if (is_word(argv[i], automation))
            return 0;
    }
    return noWindows;
}
