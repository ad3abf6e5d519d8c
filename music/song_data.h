// The embedded song: the module's bytes, generated from source by the composer at build time.
#pragma once

extern const unsigned char embeddedSong[];
extern const unsigned int embeddedSongSize; // 0 in a tree built without the composer
