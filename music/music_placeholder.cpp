// Stands in for the facade until the player's output lands.
#include "music/music.h"

Song* MusicInit() { return nullptr; }
int MusicPlay() { return 0; }
void MusicStop() {}
double MusicTime() { return 0.0; }
int MusicOrder() { return 0; }
int MusicRow() { return 0; }
