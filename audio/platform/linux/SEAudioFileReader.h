#pragma once
// The audio-file services on libsndfile: the reading steps that the file reader and the music
// player share.

#include "audio/SEAudioFileReader.h"

#include <cstdint>

typedef struct sf_private_tag SNDFILE;

namespace KilnAudio
{
namespace platform
{

// True when a libsndfile format stores its samples as 32- or 64-bit floating point.
bool seIsFloatSoundFormat(int format);

// Reads up to frames interleaved frames of an open libsndfile file as 16-bit PCM: the number
// read (fewer only at the end of the data or on an error), 0 at the end. libsndfile converts
// floating-point samples to integers without scaling them (a full-scale sound comes out at
// +-1), so those are read as float and scaled here with the factor it uses for integer data
// (2^15), clipped to 16 bits; integer samples keep libsndfile's own conversion.
std::int64_t seReadFramesAsPcm16(SNDFILE* file, int channels, bool floatData, std::int16_t* out, std::int64_t frames);

} // namespace platform
} // namespace KilnAudio
