// Movies and sounds of the placeholder data tree: MPEG-1 movies in the
// movie middleware's stream format (frames drawn with their movie and frame
// number, encoded by mpeg2enc), AFS archives of KDX tones for the streamed
// music and voices, sound packs whose cue sheets play synthetic tones, and
// the demonstration screens' per-frame sound lists.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace makefs {

constexpr int kMovieWidth = 320;
constexpr int kMovieHeight = 240;

// The movie number the game gives a movie file ("title_bg.sfd"), or -1 when
// the game names no such movie.
int MovieIndex(const std::string& file);

// The w x h luminance picture of one movie frame: a ground that follows the
// movie number, a bar that moves with the frame, "M<movie>" on top and the
// frame number large in the middle.
std::vector<uint8_t> MovieFrameLuma(int movie, int frame, int w, int h);

// The whole movie file: the stream header pack naming one w x h video
// stream at 29.97 frames per second, the video in 2048-byte packs and the
// system stream's end code. Empty, with `error` set, when the encoder fails.
std::vector<uint8_t> MovieFile(int movie, int frames, std::string* error);

// The video elementary stream that mpeg2enc makes of the drawn frames.
std::vector<uint8_t> EncodeMovieVideo(int movie, int frames, std::string* error);

// A stereo 48 kHz KDX stream of `blocks` blocks of 32 samples: a tone of
// `freq` on both channels.
std::vector<uint8_t> ToneKdx(double freq, int blocks);

// An AFS archive of `files` KDX tones, file k at its own pitch.
std::vector<uint8_t> ToneArchive(int files, int blocks, double baseFreq);

// The body of a sound pack chunk ("HSND"): a 16-byte header (cue-sheet size
// at byte 4, its offset at byte 8) and a cue sheet with one cue per id, each
// playing a short tone of its own pitch.
std::vector<uint8_t> SoundPackBody(const std::vector<int32_t>& cues);

// A demonstration sound list: a 12-byte header (first record's offset at
// byte 4, record count at byte 8) and one 40-byte record per movie frame;
// every `every`-th frame starts sound `id` (pack << 16 | cue) in the first
// free slot.
std::vector<uint8_t> SoundList(int frames, int32_t id, int every);

}  // namespace makefs
