// Keeps the ALSA library's own error messages off stderr. SDL tries ALSA when no sound server
// answers, and on a machine without a sound card the library would print a screenful of
// lines before the game says, in its one line, that it runs without sound.
#pragma once

namespace rowfall {

// Installs a silent error handler in the system's ALSA library, if it is present. Call before
// SDL's audio starts.
void SilenceAlsaMessages();

}  // namespace rowfall
