// A file made whole under a temporary name beside its own: the temp is locked by its writer
// while it lives, and a later writer removes those whose writer is gone.
#pragma once

// Make the temp tmpl names (a path whose last six characters are XXXXXX, as for mkostemp),
// locked (flock, exclusive) for as long as its descriptor stays open, after removing the temps
// beside it of the same name but for those six whose lock can be taken: their writer died.
// The descriptor (close-on-exec), or -1 with errno.
int mktmp(char *tmpl);
