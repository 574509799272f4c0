/*
 * Holds the shared Option-key flag, which starts false until something writes it.
 */
#include "plugins/quintavel/dsp/QuintavelOptionKey.h"

std::atomic<bool> gQuintavelOptionKey{false};
