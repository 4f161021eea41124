// A video file written through FFmpeg's libraries: one picture per display refresh, at the
// refresh's exact rate as the time base, and the chip's sound beside it. The file is written
// under a temporary name in the same directory and takes its own name only once it is whole,
// so a failure never leaves a half-written file where the clip belongs.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "look/cpu_look.h"
#include "video/clip_format.h"
#include "video/clip_options.h"

namespace rowfall::video {

struct Rational {
  int num = 0;
  int den = 1;
  friend bool operator==(const Rational&, const Rational&) = default;
};
// The display's rate as a fraction of whole numbers, reduced: refreshes per second.
Rational RefreshRate();
// The shape of one of the surface's pixels, width to height, reduced: the 320 x 200 surface
// filled a 4:3 screen, so its pixels are taller than wide (5:6).
Rational SurfacePixelAspect();

struct ClipSettings {
  int width = 320;
  int height = 200;
  int quality = kDefaultQuality;
  // The shape of the clip's pixels, which a player follows: square, or the surface's own.
  Rational pixelAspect{1, 1};
};

class ClipWriter {
 public:
  // Checks that the encoders exist and the settings suit them, creates the empty temporary
  // file and opens the encoders; nothing is written yet. nullptr, with the reason (no file
  // named), when it cannot.
  static std::unique_ptr<ClipWriter> Open(const std::string& path, const ClipFormat& format,
                                          const ClipSettings& settings, std::string* reason);
  // Writes the file's header and starts encoding. False if the write fails; see Error().
  bool Begin();
  // Without Finish, the temporary file is removed.
  ~ClipWriter();
  ClipWriter(const ClipWriter&) = delete;
  ClipWriter& operator=(const ClipWriter&) = delete;

  // The next refresh's picture: width x height pixels of 0x00RRGGBB (the top byte is not
  // looked at), rows `pitch` pixels apart. False once anything has failed; see Error().
  bool AddPicture(const uint32_t* pixels, int pitch);
  // The same, where only the rows in `changed` differ from the last picture given.
  bool AddPicture(const uint32_t* pixels, int pitch, std::span<const RowBand> changed);
  // Before any sound: every sample is multiplied by this gain (in dB) on its way to the
  // encoder, and what the encoder makes is decoded again and measured (see EncodedSound).
  // Without it the chip's samples go to the encoder as they are.
  bool SetSoundGain(double db);
  // Sound at the chip's rate (49 716 Hz), mono, continuing where the last call ended.
  bool AddSound(std::span<const int16_t> samples);
  // Flushes the encoders and completes the file, still under its temporary name.
  bool Finish();
  // After Finish: gives the file its name.
  bool Commit();

  // After Finish, with a gain set: the loudness and true peak of the sound as a player
  // decodes it from the file.
  struct SoundLevel {
    std::optional<double> loudness;  // LUFS
    double truePeak = 0;             // dBTP
  };
  std::optional<SoundLevel> EncodedSound() const;

  // Why the last call failed: the system's or the library's words.
  const std::string& Error() const;
  int64_t Pictures() const;

 private:
  struct Parts;
  explicit ClipWriter(std::unique_ptr<Parts> parts);
  std::unique_ptr<Parts> parts_;
};

}  // namespace rowfall::video
