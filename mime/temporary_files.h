#pragma once
// The temporary files of this run (TempN.mme). They stay on disk while the program runs, beside
// the parts extracted from them, and go when it ends, so browsing leaves no litter.

#include <string>

// A temporary file whose part was also written under its own name.
void RememberTemporaryFile(std::string path);
// Removes every remembered file still there; called once, as the program ends.
void RemoveTemporaryFiles();
