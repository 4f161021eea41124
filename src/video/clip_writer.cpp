#include "video/clip_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <numeric>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include "chip/fm_synth.h"
#include "look/geometry.h"
#include "machine/machine.h"
#include "machine/refresh.h"
#include "video/loudness.h"
#include "video/yuv.h"

namespace rowfall::video {
namespace {

// The sound of the formats that are not lossless: what every player and browser takes.
constexpr int kResampledRateHz = 48000;

std::string LibraryError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// The quality level on the scale of a codec's constant-quality number, where lower is better.
int QualityScale(int quality, int best, int worst) {
  return worst - (worst - best) * quality / 100;
}

// The temporary file beside `path`: ".NAME.XXXXXX" in the same directory, so the final rename
// stays on one file system.
std::string TemporaryPattern(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return dir + "." + name + ".XXXXXX";
}

}  // namespace

Rational RefreshRate() {
  // kRefreshMilliHz counts thousandths of a hertz.
  const int64_t num = kRefreshMilliHz, den = 1000;
  const int64_t common = std::gcd(num, den);
  return {static_cast<int>(num / common), static_cast<int>(den / common)};
}

Rational SurfacePixelAspect() {
  const int num = kLogicalPictureWidth * kScreenHeight;
  const int den = kScreenWidth * kLogicalPictureHeight;
  const int common = std::gcd(num, den);
  return {num / common, den / common};
}

// The encoders and the file are the encoding thread's: the caller's thread makes each picture
// and piece of sound and hands it over through a short queue, so the run and the encoding go
// on side by side.
struct ClipWriter::Parts {
  std::string finalPath;
  std::string tempPath;  // empty until the temporary file exists
  std::string url;
  std::span<const CodecOption> muxerOptions;
  bool finished = false;

  AVFormatContext* format = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* audio = nullptr;
  AVStream* videoStream = nullptr;
  AVStream* audioStream = nullptr;
  SwrContext* resampler = nullptr;
  AVAudioFifo* fifo = nullptr;
  AVFrame* picture = nullptr;
  AVPacket* packet = nullptr;
  int audioFrameSize = 0;
  int64_t pictures = 0;
  int64_t audioPts = 0;
  std::vector<uint8_t> resampled;
  // With a gain: the chip's samples scaled, on their way to the resampler; and the encoded
  // sound decoded again, as a player decodes it, into its meter (the encoding thread's).
  std::optional<float> gain;
  std::vector<float> gained;
  AVCodecContext* check = nullptr;
  AVFrame* checked = nullptr;
  std::unique_ptr<LoudnessMeter> encodedMeter;
  // The encoder's own start-up samples, where the container has players leave them out: left
  // out of the meter too, so that its blocks fall where a player's do.
  bool primingCut = false;
  int64_t primingLeft = 0;

  // The queue to the encoding thread: frames to encode, and the end.
  struct Item {
    AVFrame* frame = nullptr;  // owned; nullptr with `end`
    bool isVideo = false;
    bool end = false;
  };
  static constexpr size_t kMostQueued = 8;
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<Item> queue;
  std::thread encoder;
  // Set once, under the mutex, by either thread.
  std::atomic<bool> failed = false;
  std::string error;

  ~Parts() {
    StopEncoder();
    for (Item& item : queue) av_frame_free(&item.frame);
    if (format != nullptr && format->pb != nullptr) avio_closep(&format->pb);
    avformat_free_context(format);
    avcodec_free_context(&video);
    avcodec_free_context(&audio);
    swr_free(&resampler);
    avcodec_free_context(&check);
    av_frame_free(&checked);
    if (fifo != nullptr) av_audio_fifo_free(fifo);
    av_frame_free(&picture);
    av_packet_free(&packet);
    if (!tempPath.empty() && !finished) unlink(tempPath.c_str());
  }

  // Open's steps, each "" or what went wrong.
  std::string OpenVideo(const AVCodec* codec, const ClipFormat& clip, const ClipSettings& settings);
  std::string OpenAudio(const AVCodec* codec, const ClipFormat& clip);
  std::string AddStreams();
  std::string AllocateBuffers();
  std::string OpenResampler(AVSampleFormat from);
  std::string OpenCheck();

  bool Fail(std::string why) {
    std::lock_guard lock(mutex);
    if (!failed) error = std::move(why);
    failed = true;
    changed.notify_all();
    return false;
  }

  // Hands a frame to the encoding thread, waiting while the queue is full.
  bool Send(AVFrame* frame, bool isVideo) {
    std::unique_lock lock(mutex);
    changed.wait(lock, [this] { return queue.size() < kMostQueued || failed; });
    if (failed) {
      av_frame_free(&frame);
      return false;
    }
    queue.push_back({frame, isVideo, false});
    changed.notify_all();
    return true;
  }

  // Ends the encoding thread once it has encoded what it was given and flushed the encoders.
  void StopEncoder() {
    if (!encoder.joinable()) return;
    {
      std::lock_guard lock(mutex);
      queue.push_back({nullptr, false, true});
      changed.notify_all();
    }
    encoder.join();
  }

  void EncodeQueue() {
    for (;;) {
      Item item;
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return !queue.empty(); });
        item = queue.front();
        queue.pop_front();
        changed.notify_all();
      }
      if (item.end) {
        if (!failed && Encode(video, videoStream, nullptr) && Encode(audio, audioStream, nullptr) &&
            check != nullptr) {
          Check(nullptr);
        }
        return;
      }
      if (!failed) {
        Encode(item.isVideo ? video : audio, item.isVideo ? videoStream : audioStream, item.frame);
      }
      av_frame_free(&item.frame);
    }
  }

  // Sends one frame (nullptr: the end) to the encoder and writes every packet it gives back.
  bool Encode(AVCodecContext* codec, AVStream* stream, const AVFrame* frame) {
    if (const int rc = avcodec_send_frame(codec, frame); rc < 0) {
      return Fail("the " + std::string(codec->codec->name) + " encoder: " + LibraryError(rc));
    }
    for (;;) {
      const int rc = avcodec_receive_packet(codec, packet);
      if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
      if (rc < 0) {
        return Fail("the " + std::string(codec->codec->name) + " encoder: " + LibraryError(rc));
      }
      if (codec == audio && check != nullptr && !Check(packet)) return false;
      av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
      packet->stream_index = stream->index;
      if (const int wrc = av_interleaved_write_frame(format, packet); wrc < 0) {
        return Fail(LibraryError(wrc));
      }
    }
  }

  // Decodes an encoded packet of sound (nullptr: the end) into the meter.
  bool Check(const AVPacket* encoded) {
    if (const int rc = avcodec_send_packet(check, encoded); rc < 0) {
      return Fail("decoding the sound again: " + LibraryError(rc));
    }
    for (;;) {
      const int rc = avcodec_receive_frame(check, checked);
      if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
      if (rc < 0) return Fail("decoding the sound again: " + LibraryError(rc));
      const auto skip = static_cast<size_t>(std::min<int64_t>(primingLeft, checked->nb_samples));
      primingLeft -= static_cast<int64_t>(skip);
      const auto count = static_cast<size_t>(checked->nb_samples) - skip;
      switch (checked->format) {
        case AV_SAMPLE_FMT_FLT:
        case AV_SAMPLE_FMT_FLTP:
          encodedMeter->Add({reinterpret_cast<const float*>(checked->data[0]) + skip, count});
          break;
        case AV_SAMPLE_FMT_S16:
        case AV_SAMPLE_FMT_S16P:
          encodedMeter->Add({reinterpret_cast<const int16_t*>(checked->data[0]) + skip, count});
          break;
        default:
          av_frame_unref(checked);
          return Fail("decoding the sound again: an unexpected sample format");
      }
      av_frame_unref(checked);
    }
  }

  // Encodes whole frames of sound from the FIFO; at the end, the last part frame too.
  bool DrainSound(bool atEnd) {
    while (av_audio_fifo_size(fifo) >= audioFrameSize || (atEnd && av_audio_fifo_size(fifo) > 0)) {
      const int count = std::min(av_audio_fifo_size(fifo), audioFrameSize);
      AVFrame* sound = av_frame_alloc();
      if (sound == nullptr) return Fail("out of memory");
      sound->format = audio->sample_fmt;
      sound->sample_rate = audio->sample_rate;
      sound->nb_samples = count;
      if (av_channel_layout_copy(&sound->ch_layout, &audio->ch_layout) < 0 ||
          av_frame_get_buffer(sound, 0) < 0) {
        av_frame_free(&sound);
        return Fail("out of memory");
      }
      if (av_audio_fifo_read(fifo, reinterpret_cast<void**>(sound->data), count) != count) {
        av_frame_free(&sound);
        return Fail("the sound could not be buffered");
      }
      sound->pts = audioPts;
      audioPts += count;
      if (!Send(sound, false)) return false;
    }
    return true;
  }

  bool Resample(const uint8_t** input, int count) {
    const int room = swr_get_out_samples(resampler, count);
    if (room < 0) return Fail(LibraryError(room));
    const int bytesPerSample = av_get_bytes_per_sample(audio->sample_fmt);
    resampled.resize(static_cast<size_t>(room + 1) * static_cast<size_t>(bytesPerSample));
    uint8_t* out = resampled.data();
    const int made = swr_convert(resampler, &out, room + 1, input, count);
    if (made < 0) return Fail(LibraryError(made));
    void* planes[1] = {out};
    if (made > 0 && av_audio_fifo_write(fifo, planes, made) != made) {
      return Fail("the sound could not be buffered");
    }
    return true;
  }
};

namespace {

// The encoders a format names, if this build of FFmpeg has them; else why not.
struct Encoders {
  const AVCodec* video = nullptr;
  const AVCodec* audio = nullptr;
};
std::string FindEncoders(const ClipFormat& format, Encoders* found) {
  found->video = avcodec_find_encoder_by_name(format.videoEncoder);
  if (found->video == nullptr) {
    return std::string("this build of FFmpeg has no ") + format.videoEncoder + " encoder";
  }
  found->audio = avcodec_find_encoder_by_name(format.audioEncoder);
  if (found->audio == nullptr) {
    return std::string("this build of FFmpeg has no ") + format.audioEncoder + " encoder";
  }
  return "";
}

// Creates the empty temporary file beside `path`, with the permissions of any new file rather
// than the private ones of a temporary file; its name in *made once it exists.
std::string CreateTemporary(const std::string& path, std::string* made) {
  struct stat existing {};
  if (stat(path.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) return "it is a directory";
  std::string pattern = TemporaryPattern(path);
  const int fd = mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  *made = pattern;
  const mode_t mask = umask(0);
  umask(mask);
  const bool permitted = fchmod(fd, 0666 & ~mask) == 0;
  const int error = errno;
  close(fd);
  return permitted ? "" : std::strerror(error);
}

AVDictionary* OptionsOf(std::span<const CodecOption> options) {
  AVDictionary* dictionary = nullptr;
  for (const CodecOption& option : options) av_dict_set(&dictionary, option.name, option.value, 0);
  return dictionary;
}

// Opens an encoder with the format's options for it; what went wrong, or "".
std::string OpenEncoder(AVCodecContext* codec, const AVCodec* encoder, AVDictionary* options) {
  const int rc = avcodec_open2(codec, encoder, &options);
  av_dict_free(&options);
  return rc < 0 ? "the " + std::string(encoder->name) + " encoder: " + LibraryError(rc) : "";
}

}  // namespace

// The picture: one frame per refresh, the refresh's exact period as the time base.
std::string ClipWriter::Parts::OpenVideo(const AVCodec* codec, const ClipFormat& clip,
                                         const ClipSettings& settings) {
  const Rational rate = RefreshRate();
  video = avcodec_alloc_context3(codec);
  if (video == nullptr) return "out of memory";
  AVCodecContext& v = *video;
  v.width = settings.width;
  v.height = settings.height;
  v.time_base = AVRational{rate.den, rate.num};
  v.framerate = AVRational{rate.num, rate.den};
  v.sample_aspect_ratio = AVRational{settings.pixelAspect.num, settings.pixelAspect.den};
  v.thread_count = 0;
  if (clip.lossless) {
    v.pix_fmt = AV_PIX_FMT_BGR0;
    v.color_range = AVCOL_RANGE_JPEG;
    v.colorspace = AVCOL_SPC_RGB;
    v.gop_size = 1;
  } else {
    v.pix_fmt = AV_PIX_FMT_YUV420P;
    v.color_range = AVCOL_RANGE_MPEG;
    v.colorspace = AVCOL_SPC_BT709;
    v.color_primaries = AVCOL_PRI_BT709;
    v.color_trc = AVCOL_TRC_BT709;
    // A key picture every two seconds or so, for seeking.
    v.gop_size = 2 * rate.num / rate.den;
  }
  if (format->oformat->flags & AVFMT_GLOBALHEADER) v.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  AVDictionary* options = OptionsOf(clip.videoOptions);
  if (clip.qualityOption != nullptr) {
    av_dict_set_int(&options, clip.qualityOption,
                    QualityScale(settings.quality, clip.bestQuality, clip.worstQuality), 0);
  }
  return OpenEncoder(video, codec, options);
}

// The sound: mono, as the chip makes it, at its own rate where the clip is lossless.
std::string ClipWriter::Parts::OpenAudio(const AVCodec* codec, const ClipFormat& clip) {
  audio = avcodec_alloc_context3(codec);
  if (audio == nullptr) return "out of memory";
  AVCodecContext& a = *audio;
  a.sample_rate = clip.lossless ? static_cast<int>(kOplRateHz) : kResampledRateHz;
  a.sample_fmt = codec->sample_fmts != nullptr ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
  a.ch_layout = AV_CHANNEL_LAYOUT_MONO;
  a.time_base = AVRational{1, a.sample_rate};
  a.bit_rate = clip.audioBitRate;
  if (format->oformat->flags & AVFMT_GLOBALHEADER) a.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  const std::string why = OpenEncoder(audio, codec, OptionsOf(clip.audioOptions));
  audioFrameSize = a.frame_size > 0 ? a.frame_size : 1024;
  return why;
}

// The file's two streams, as the encoders describe them.
std::string ClipWriter::Parts::AddStreams() {
  videoStream = avformat_new_stream(format, nullptr);
  audioStream = avformat_new_stream(format, nullptr);
  if (videoStream == nullptr || audioStream == nullptr) return "out of memory";
  int rc = 0;
  if ((rc = avcodec_parameters_from_context(videoStream->codecpar, video)) < 0 ||
      (rc = avcodec_parameters_from_context(audioStream->codecpar, audio)) < 0) {
    return LibraryError(rc);
  }
  videoStream->sample_aspect_ratio = video->sample_aspect_ratio;
  videoStream->time_base = video->time_base;
  videoStream->avg_frame_rate = video->framerate;
  videoStream->r_frame_rate = video->framerate;
  audioStream->time_base = audio->time_base;
  return "";
}

// The chip's samples to the encoder's rate and sample format, the frames of sound waiting to
// be encoded, the picture being drawn and the packets coming back.
std::string ClipWriter::Parts::AllocateBuffers() {
  if (std::string why = OpenResampler(AV_SAMPLE_FMT_S16); !why.empty()) return why;
  int rc = 0;
  fifo = av_audio_fifo_alloc(audio->sample_fmt, 1, audioFrameSize * 4);
  picture = av_frame_alloc();
  packet = av_packet_alloc();
  if (fifo == nullptr || picture == nullptr || packet == nullptr) return "out of memory";
  picture->format = video->pix_fmt;
  picture->width = video->width;
  picture->height = video->height;
  if ((rc = av_frame_get_buffer(picture, 0)) < 0) return LibraryError(rc);
  return "";
}

// The chip's samples, as they come (`from`), to the encoder's rate and sample format.
std::string ClipWriter::Parts::OpenResampler(AVSampleFormat from) {
  swr_free(&resampler);
  AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
  int rc = 0;
  if ((rc = swr_alloc_set_opts2(&resampler, &mono, audio->sample_fmt, audio->sample_rate, &mono,
                                from, static_cast<int>(kOplRateHz), 0, nullptr)) < 0 ||
      (rc = swr_init(resampler)) < 0) {
    return "the resampler: " + LibraryError(rc);
  }
  return "";
}

// The decoder a player would use for the sound, given what the encoder said of it.
std::string ClipWriter::Parts::OpenCheck() {
  const AVCodec* decoder = avcodec_find_decoder(audio->codec_id);
  if (decoder == nullptr) {
    return std::string("this build of FFmpeg cannot decode ") + audio->codec->name;
  }
  AVCodecParameters* parameters = avcodec_parameters_alloc();
  check = avcodec_alloc_context3(decoder);
  checked = av_frame_alloc();
  if (parameters == nullptr || check == nullptr || checked == nullptr) {
    avcodec_parameters_free(&parameters);
    return "out of memory";
  }
  int rc = avcodec_parameters_from_context(parameters, audio);
  if (rc >= 0) rc = avcodec_parameters_to_context(check, parameters);
  avcodec_parameters_free(&parameters);
  if (rc >= 0) {
    check->pkt_timebase = audio->time_base;
    rc = avcodec_open2(check, decoder, nullptr);
  }
  if (rc < 0) return "the " + std::string(decoder->name) + " decoder: " + LibraryError(rc);
  encodedMeter = std::make_unique<LoudnessMeter>(check->sample_rate);
  if (primingCut) primingLeft = audio->initial_padding;
  return "";
}

std::unique_ptr<ClipWriter> ClipWriter::Open(const std::string& path, const ClipFormat& format,
                                             const ClipSettings& settings, std::string* reason) {
  // What goes wrong is said once, in the clip's own message; the libraries keep quiet.
  av_log_set_level(AV_LOG_QUIET);
  const auto failed = [reason](std::string why) {
    *reason = std::move(why);
    return !reason->empty();
  };
  Encoders encoders;
  if (failed(FindEncoders(format, &encoders))) return nullptr;
  if (settings.width <= 0 || settings.height <= 0 ||
      (!format.lossless && (settings.width % 2 != 0 || settings.height % 2 != 0))) {
    *reason = "the picture's size must be even in both directions";
    return nullptr;
  }
  auto p = std::make_unique<Parts>();
  p->finalPath = path;
  p->muxerOptions = format.muxerOptions;
  p->primingCut = format.primingCut;
  // The temporary file exists from here on, and goes again unless the clip is finished.
  if (failed(CreateTemporary(path, &p->tempPath))) return nullptr;
  // "file:" keeps a colon in the name from being taken for a protocol.
  p->url = "file:" + p->tempPath;
  if (const int rc =
          avformat_alloc_output_context2(&p->format, nullptr, format.muxer, p->url.c_str());
      rc < 0) {
    *reason = LibraryError(rc);
    return nullptr;
  }
  // The first seconds of sound may come a while after their pictures (held back until their
  // gain is measured): the pictures wait for them, however far ahead they are, so that the
  // two stay interleaved in the file.
  p->format->max_interleave_delta = 0;
  if (failed(p->OpenVideo(encoders.video, format, settings)) ||
      failed(p->OpenAudio(encoders.audio, format)) || failed(p->AddStreams()) ||
      failed(p->AllocateBuffers())) {
    return nullptr;
  }
  return std::unique_ptr<ClipWriter>(new ClipWriter(std::move(p)));
}

bool ClipWriter::Begin() {
  Parts& p = *parts_;
  if (const int rc = avio_open(&p.format->pb, p.url.c_str(), AVIO_FLAG_WRITE); rc < 0) {
    return p.Fail(LibraryError(rc));
  }
  AVDictionary* options = OptionsOf(p.muxerOptions);
  const int rc = avformat_write_header(p.format, &options);
  av_dict_free(&options);
  if (rc < 0) return p.Fail(LibraryError(rc));
  // The header goes to the file now, so that a file that cannot be written fails here, before
  // any picture is made, whichever container holds the clip.
  avio_flush(p.format->pb);
  if (p.format->pb->error < 0) return p.Fail(LibraryError(p.format->pb->error));
  Parts* parts = &p;
  p.encoder = std::thread([parts] { parts->EncodeQueue(); });
  return true;
}

ClipWriter::ClipWriter(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}
ClipWriter::~ClipWriter() = default;

bool ClipWriter::AddPicture(const uint32_t* pixels, int pitch) {
  const RowBand all{0, parts_->video->height};
  return AddPicture(pixels, pitch, {&all, 1});
}

bool ClipWriter::AddPicture(const uint32_t* pixels, int pitch, std::span<const RowBand> changed) {
  Parts& p = *parts_;
  if (p.failed) return false;
  if (const int rc = av_frame_make_writable(p.picture); rc < 0) return p.Fail(LibraryError(rc));
  const int w = p.video->width, h = p.video->height;
  const auto row = [&](int y) { return pixels + static_cast<ptrdiff_t>(y) * pitch; };
  AVFrame& f = *p.picture;
  const auto plane = [&f](int i, int y) {
    return f.data[i] + static_cast<ptrdiff_t>(y) * f.linesize[i];
  };
  // Only the rows that changed are taken again (all of them the first time): most of a
  // picture is as it was a refresh ago.
  const RowBand all{0, h};
  if (p.pictures == 0) changed = {&all, 1};
  const bool rgb = f.format == AV_PIX_FMT_BGR0;
  int done = 0;  // rows below this are taken
  for (const RowBand& band : changed) {
    // YUV takes rows in pairs, which share their colour.
    int y = std::max(rgb ? band.first : band.first & ~1, done);
    const int end = std::min(rgb ? band.end : (band.end + 1) & ~1, h);
    for (; y < end; y += rgb ? 1 : 2) {
      if (rgb) {
        std::memcpy(plane(0, y), row(y), static_cast<size_t>(w) * 4);
      } else {
        ConvertRowPair(row(y), row(y + 1), w, plane(0, y), plane(0, y + 1), plane(1, y / 2),
                       plane(2, y / 2));
      }
    }
    done = std::max(done, end);
  }
  p.picture->pts = p.pictures++;
  // The encoding thread gets its own reference; the next picture is drawn into a copy if the
  // encoder still holds this one.
  AVFrame* sent = av_frame_clone(p.picture);
  if (sent == nullptr) return p.Fail("out of memory");
  return p.Send(sent, true);
}

bool ClipWriter::SetSoundGain(double db) {
  Parts& p = *parts_;
  if (p.failed) return false;
  if (std::string why = p.OpenResampler(AV_SAMPLE_FMT_FLT); !why.empty()) return p.Fail(why);
  if (std::string why = p.OpenCheck(); !why.empty()) return p.Fail(why);
  p.gain = static_cast<float>(std::pow(10.0, db / 20));
  return true;
}

bool ClipWriter::AddSound(std::span<const int16_t> samples) {
  Parts& p = *parts_;
  if (p.failed) return false;
  if (samples.empty()) return true;
  const uint8_t* in = reinterpret_cast<const uint8_t*>(samples.data());
  if (p.gain) {
    p.gained.resize(samples.size());
    const float scale = *p.gain / 32768.0f;
    for (size_t i = 0; i < samples.size(); ++i) p.gained[i] = samples[i] * scale;
    in = reinterpret_cast<const uint8_t*>(p.gained.data());
  }
  return p.Resample(&in, static_cast<int>(samples.size())) && p.DrainSound(false);
}

bool ClipWriter::Finish() {
  Parts& p = *parts_;
  if (p.failed) return false;
  // What the resampler still holds, then the encoders' last packets, then the index.
  const bool given = p.Resample(nullptr, 0) && p.DrainSound(true);
  p.StopEncoder();
  if (!given || p.failed) return false;
  if (const int rc = av_write_trailer(p.format); rc < 0) return p.Fail(LibraryError(rc));
  avio_flush(p.format->pb);
  if (p.format->pb->error < 0) return p.Fail(LibraryError(p.format->pb->error));
  if (const int rc = avio_closep(&p.format->pb); rc < 0) return p.Fail(LibraryError(rc));
  return true;
}

bool ClipWriter::Commit() {
  Parts& p = *parts_;
  if (p.failed) return false;
  if (std::rename(p.tempPath.c_str(), p.finalPath.c_str()) != 0) {
    return p.Fail(std::strerror(errno));
  }
  p.finished = true;
  return true;
}

std::optional<ClipWriter::SoundLevel> ClipWriter::EncodedSound() const {
  const Parts& p = *parts_;
  if (p.encodedMeter == nullptr) return std::nullopt;
  return SoundLevel{p.encodedMeter->Integrated(), p.encodedMeter->TruePeak()};
}

const std::string& ClipWriter::Error() const {
  return parts_->error;
}

int64_t ClipWriter::Pictures() const {
  return parts_->pictures;
}

}  // namespace rowfall::video
