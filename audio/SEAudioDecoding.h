#pragma once
// Sound files to one block of PCM samples that OpenAL can take as a buffer. Names ending in
// ".wav" (any case) or without an extension are read as uncompressed PCM, exactly as stored;
// every other file is decoded to 16-bit signed PCM at its own sample rate.
//
// Each function answers a block allocated with malloc (the caller frees it) or null when
// nothing could be decoded. The size in bytes, the sample format (kSEFormatMono8 ..
// kSEFormatStereo16, OpenAL's values) and the rate in Hz are written only on success.

#include <string>

namespace KilnAudio
{
namespace platform
{

void* decodeAudioFileForOpenAL(const std::string& filePath, int* outDataSize, int* outDataFormat, int* outSampleRate);
// Linear PCM, at most two channels, 8 or 16 bits, little-endian; anything else is refused.
void* decodeWavFile(const std::string& filePath, int* outDataSize, int* outDataFormat, int* outSampleRate);
// Any format the platform decoder reads (MP3, OGG, FLAC, CAF, AIFF, WAV), at most two channels.
void* decodeCompressedAudioFile(const std::string& filePath, int* outDataSize, int* outDataFormat, int* outSampleRate);

} // namespace platform
} // namespace KilnAudio
