// A minimal WAV writer for the demo: 32-bit float samples (format 3), interleaved from channels.
#pragma once

#include <string>
#include <vector>

// Writes `channels` (all the same length) at `sampleRate`. Returns false on any I/O error.
bool WriteWavFloat(const std::string& path, const std::vector<std::vector<float>>& channels, int sampleRate);
