// The check a file the user named passes before it is written.
#pragma once

// Why path must not be written, or null: in a sticky directory that every user may write (as
// /tmp), a symbolic link or a FIFO whose owner is neither this user nor the directory's, on
// the way from path to what it names (the kernel's protected_symlinks and protected_fifos
// rules, which many machines leave off). A name too long to follow is ENAMETOOLONG's text.
const char *planted(const char *path);
