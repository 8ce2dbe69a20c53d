// The formats a file may be in, in the order decode tries them, with their names.
#pragma once

#include "formats/formats.h"

struct cand {
	int f, pk;
	const char *name; // for the summary line and the messages
	const char *ext;  // the extension that hints it
};
constexpr cand cands[] = {
        {F_SAV, P_CORE, "SAV (core-dump)", ".sav"}, {F_SAV, P_ANSI, "SAV (ANSI-ASCII)", ".sav"},
        {F_SAV, P_DATA8, "SAV (data8)", ".sav"},    {F_RIM, P_AUTO, "RIM10B", ".rim"},
        {F_SBLK, P_AUTO, "SBLK", ".bin"},           {F_TEXT, P_AUTO, "octal text", ".txt"},
        {F_SIMH, P_AUTO, "SimH script", ".simh"},
};
constexpr int NCAND = sizeof cands / sizeof cands[0];
