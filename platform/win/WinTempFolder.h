// The user's private temporary folder, as GetTempPathA gives it.
#pragma once

#include <string>

// Its path without the trailing separator; nothing is created.
std::string SxhPrivateTempFolder();
// TRUE for a path inside that folder. The folder is the user's own, but a link planted in it must
// still not send a write elsewhere, so the file layers open such paths without following a link.
bool SxhIsInPrivateTempFolder(const char* path);
