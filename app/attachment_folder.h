#pragma once
// Where the body view writes the parts of a message.

#include <string>

// Started from a shell, the current folder ("./"), as it always was. Started from the desktop
// menu the current folder is the home folder, where extracted parts would be litter among the
// user's own files: they go to a folder "Pelmora" in the user's download folder, made when
// needed. The result ends in "/" and is in the file system's encoding.
std::string AttachmentFolder();
