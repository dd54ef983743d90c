/* Preloaded into Audacity by the panel's test: Audacity 3.2.4 sets SUIL_MODULE_DIR to
 * an empty string at start-up, so suil finds none of its wrappers and no X11 panel
 * shows. With that one setenv left out, suil uses its own module folder, and the
 * panel is shown as Audacity's code would show it without the blank setting. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>

__attribute__ ((visibility ("default"))) int setenv (const char* name, const char* value, int overwrite)
{
    static int (*next) (const char*, const char*, int);

    if (next == NULL)
        *(void**) &next = dlsym (RTLD_NEXT, "setenv");

    if (strcmp (name, "SUIL_MODULE_DIR") == 0 && value[0] == '\0')
        return 0;

    return next (name, value, overwrite);
}
