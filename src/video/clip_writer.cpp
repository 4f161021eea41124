#include "video/clip_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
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
#include "machine/refresh.h"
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

// The encoders and the file are the encoding thread's: the caller's thread makes each picture
// and piece of sound and hands it over through a short queue, so the run and the encoding go
// on side by side.
struct ClipWriter::Parts {
  std::string finalPath;
  std::string tempPath;
  bool tempExists = false;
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
    if (fifo != nullptr) av_audio_fifo_free(fifo);
    av_frame_free(&picture);
    av_packet_free(&packet);
    if (tempExists && !finished) unlink(tempPath.c_str());
  }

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
        if (!failed && Encode(video, videoStream, nullptr)) Encode(audio, audioStream, nullptr);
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
      av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
      packet->stream_index = stream->index;
      if (const int wrc = av_interleaved_write_frame(format, packet); wrc < 0) {
        return Fail(LibraryError(wrc));
      }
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

std::unique_ptr<ClipWriter> ClipWriter::Open(const std::string& path, const ClipFormat& format,
                                             const ClipSettings& settings, std::string* reason) {
  // What goes wrong is said once, in the clip's own message; the libraries keep quiet.
  av_log_set_level(AV_LOG_QUIET);
  auto p = std::make_unique<Parts>();
  p->finalPath = path;
  const auto fail = [&](std::string why) -> std::unique_ptr<ClipWriter> {
    *reason = std::move(why);
    return nullptr;
  };

  const AVCodec* videoCodec = avcodec_find_encoder_by_name(format.videoEncoder);
  if (videoCodec == nullptr) {
    return fail(std::string("this build of FFmpeg has no ") + format.videoEncoder + " encoder");
  }
  const AVCodec* audioCodec = avcodec_find_encoder_by_name(format.audioEncoder);
  if (audioCodec == nullptr) {
    return fail(std::string("this build of FFmpeg has no ") + format.audioEncoder + " encoder");
  }
  const bool yuv = !format.lossless;
  if (settings.width <= 0 || settings.height <= 0 ||
      (yuv && (settings.width % 2 != 0 || settings.height % 2 != 0))) {
    return fail("the picture's size must be even in both directions");
  }

  struct stat existing {};
  if (stat(path.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode))
    return fail("it is a directory");

  // The temporary file exists from here on, and goes again unless the clip is finished.
  std::string pattern = TemporaryPattern(path);
  const int fd = mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return fail(std::strerror(errno));
  // The clip gets the permissions of any new file, not the private ones of a temporary file.
  const mode_t mask = umask(0);
  umask(mask);
  const bool permitted = fchmod(fd, 0666 & ~mask) == 0;
  close(fd);
  p->tempPath = pattern;
  p->tempExists = true;
  if (!permitted) return fail(std::strerror(errno));
  // "file:" keeps a colon in the name from being taken for a protocol.
  const std::string url = "file:" + p->tempPath;

  if (const int rc = avformat_alloc_output_context2(&p->format, nullptr, format.muxer, url.c_str());
      rc < 0) {
    return fail(LibraryError(rc));
  }

  // The picture: one frame per refresh, the refresh's exact period as the time base.
  const Rational rate = RefreshRate();
  p->video = avcodec_alloc_context3(videoCodec);
  if (p->video == nullptr) return fail("out of memory");
  AVCodecContext& v = *p->video;
  v.width = settings.width;
  v.height = settings.height;
  v.time_base = AVRational{rate.den, rate.num};
  v.framerate = AVRational{rate.num, rate.den};
  v.sample_aspect_ratio = AVRational{1, 1};
  v.thread_count = 0;
  AVDictionary* videoOptions = nullptr;
  if (yuv) {
    v.pix_fmt = AV_PIX_FMT_YUV420P;
    v.color_range = AVCOL_RANGE_MPEG;
    v.colorspace = AVCOL_SPC_BT709;
    v.color_primaries = AVCOL_PRI_BT709;
    v.color_trc = AVCOL_TRC_BT709;
    // A key picture every two seconds or so, for seeking.
    v.gop_size = 2 * rate.num / rate.den;
  } else {
    v.pix_fmt = AV_PIX_FMT_BGR0;
    v.color_range = AVCOL_RANGE_JPEG;
    v.colorspace = AVCOL_SPC_RGB;
    v.gop_size = 1;
  }
  if (std::strcmp(format.videoEncoder, "libx264") == 0) {
    // The fastest preset: a recording's pictures are mostly still and their blocks sharp, so
    // what the slower presets add (deblocking, finer motion search) buys little here, and a
    // whole game encodes at several times the speed it plays on two cores.
    av_dict_set(&videoOptions, "preset", "ultrafast", 0);
    av_dict_set_int(&videoOptions, "crf", QualityScale(settings.quality, 10, 40), 0);
  } else if (std::strcmp(format.videoEncoder, "libvpx-vp9") == 0) {
    av_dict_set_int(&videoOptions, "crf", QualityScale(settings.quality, 15, 50), 0);
    av_dict_set(&videoOptions, "b", "0", 0);
    av_dict_set(&videoOptions, "deadline", "realtime", 0);
    av_dict_set(&videoOptions, "cpu-used", "8", 0);
    av_dict_set(&videoOptions, "row-mt", "1", 0);
  } else if (std::strcmp(format.videoEncoder, "ffv1") == 0) {
    av_dict_set(&videoOptions, "level", "3", 0);
    av_dict_set(&videoOptions, "slices", "4", 0);
  }
  if (p->format->oformat->flags & AVFMT_GLOBALHEADER) v.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  int rc = avcodec_open2(p->video, videoCodec, &videoOptions);
  av_dict_free(&videoOptions);
  if (rc < 0)
    return fail("the " + std::string(format.videoEncoder) + " encoder: " + LibraryError(rc));

  // The sound: mono, as the chip makes it.
  p->audio = avcodec_alloc_context3(audioCodec);
  if (p->audio == nullptr) return fail("out of memory");
  AVCodecContext& a = *p->audio;
  a.sample_rate = format.lossless ? static_cast<int>(kOplRateHz) : kResampledRateHz;
  a.sample_fmt =
      audioCodec->sample_fmts != nullptr ? audioCodec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
  a.ch_layout = AV_CHANNEL_LAYOUT_MONO;
  a.time_base = AVRational{1, a.sample_rate};
  if (!format.lossless) a.bit_rate = std::strcmp(format.audioEncoder, "aac") == 0 ? 160000 : 96000;
  if (p->format->oformat->flags & AVFMT_GLOBALHEADER) a.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  rc = avcodec_open2(p->audio, audioCodec, nullptr);
  if (rc < 0)
    return fail("the " + std::string(format.audioEncoder) + " encoder: " + LibraryError(rc));
  p->audioFrameSize = a.frame_size > 0 ? a.frame_size : 1024;

  p->videoStream = avformat_new_stream(p->format, nullptr);
  p->audioStream = avformat_new_stream(p->format, nullptr);
  if (p->videoStream == nullptr || p->audioStream == nullptr) return fail("out of memory");
  if ((rc = avcodec_parameters_from_context(p->videoStream->codecpar, p->video)) < 0 ||
      (rc = avcodec_parameters_from_context(p->audioStream->codecpar, p->audio)) < 0) {
    return fail(LibraryError(rc));
  }
  p->videoStream->time_base = v.time_base;
  p->videoStream->avg_frame_rate = v.framerate;
  p->videoStream->r_frame_rate = v.framerate;
  p->audioStream->time_base = a.time_base;

  AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
  if ((rc = swr_alloc_set_opts2(&p->resampler, &mono, a.sample_fmt, a.sample_rate, &mono,
                                AV_SAMPLE_FMT_S16, static_cast<int>(kOplRateHz), 0, nullptr)) < 0 ||
      (rc = swr_init(p->resampler)) < 0) {
    return fail("the resampler: " + LibraryError(rc));
  }
  p->fifo = av_audio_fifo_alloc(a.sample_fmt, 1, p->audioFrameSize * 4);
  p->picture = av_frame_alloc();

  p->packet = av_packet_alloc();
  if (p->fifo == nullptr || p->picture == nullptr || p->packet == nullptr) {
    return fail("out of memory");
  }
  p->picture->format = v.pix_fmt;
  p->picture->width = v.width;
  p->picture->height = v.height;
  if ((rc = av_frame_get_buffer(p->picture, 0)) < 0) return fail(LibraryError(rc));
  if ((rc = avio_open(&p->format->pb, url.c_str(), AVIO_FLAG_WRITE)) < 0)
    return fail(LibraryError(rc));
  AVDictionary* muxOptions = nullptr;
  // An MP4 carries its index at the front, so a browser plays it before it has all of it.
  if (std::strcmp(format.muxer, "mp4") == 0) av_dict_set(&muxOptions, "movflags", "+faststart", 0);
  rc = avformat_write_header(p->format, &muxOptions);
  av_dict_free(&muxOptions);
  if (rc < 0) return fail(LibraryError(rc));
  Parts* parts = p.get();
  p->encoder = std::thread([parts] { parts->EncodeQueue(); });
  return std::unique_ptr<ClipWriter>(new ClipWriter(std::move(p)));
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

bool ClipWriter::AddSound(std::span<const int16_t> samples) {
  Parts& p = *parts_;
  if (p.failed) return false;
  if (samples.empty()) return true;
  const auto* in = reinterpret_cast<const uint8_t*>(samples.data());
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
  if (std::rename(p.tempPath.c_str(), p.finalPath.c_str()) != 0)
    return p.Fail(std::strerror(errno));
  p.finished = true;
  return true;
}

const std::string& ClipWriter::Error() const {
  return parts_->error;
}

int64_t ClipWriter::Pictures() const {
  return parts_->pictures;
}

const std::string& ClipWriter::TemporaryPath() const {
  return parts_->tempPath;
}

}  // namespace rowfall::video
