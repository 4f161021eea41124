/*
 * Demuxes a media file and decodes it whole into one DecodedClip. Packets come in file order and
 * go to the video or the audio decoder by stream index; each decoder is drained straight after a
 * send, so its frames reach TakePicture or TakeSound before the next packet is read. After the
 * last packet, both decoders are flushed for the frames they still hold.
 */
#include "decoded_clip.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace rowfall::video::testing {
namespace {

struct Decoder {
  AVCodecContext* codec = nullptr;
  int stream = -1;
  ~Decoder() { avcodec_free_context(&codec); }

  bool Open(AVFormatContext* format, AVMediaType type) {
    stream = av_find_best_stream(format, type, -1, -1, nullptr, 0);
    if (stream < 0) return false;
    const AVCodecParameters* par = format->streams[stream]->codecpar;
    const AVCodec* decoder = avcodec_find_decoder(par->codec_id);
    codec = avcodec_alloc_context3(decoder);
    // The parameters are copied into the context, so it can outlive the format context, which
    // DecodeClip closes before the decoders are destroyed.
    return codec != nullptr && avcodec_parameters_to_context(codec, par) >= 0 &&
           avcodec_open2(codec, decoder, nullptr) >= 0;
  }
};

void TakePicture(const AVFrame* frame, DecodedClip& clip, bool keep) {
  // Stamped before the early return, so pts has an entry per decoded picture even when pictures
  // stays empty.
  clip.pts.push_back(frame->best_effort_timestamp);
  if (!keep) return;
  std::vector<uint32_t> rgb(static_cast<size_t>(frame->width) * frame->height);
  SwsContext* sws = sws_getContext(
      frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), frame->width,
      frame->height, AV_PIX_FMT_BGR0, SWS_POINT, nullptr, nullptr, nullptr);
  // The matrix and range the stream says it has, into full-range RGB.
  if (frame->colorspace == AVCOL_SPC_BT709) {
    const int* from = sws_getCoefficients(SWS_CS_ITU709);
    // The source range follows the frame, 1 being full; the output is full range. Brightness 0
    // with contrast and saturation at 1 << 16, which is 1.0 in 16.16 fixed point, leaves the
    // picture unadjusted.
    sws_setColorspaceDetails(sws, from, frame->color_range == AVCOL_RANGE_JPEG ? 1 : 0, from, 1, 0,
                             1 << 16, 1 << 16);
  }
  // BGR0 puts blue first in memory, so on a little-endian machine the bytes 56 34 12 00 read as
  // 0x00123456.
  uint8_t* planes[1] = {reinterpret_cast<uint8_t*>(rgb.data())};
  const int strides[1] = {frame->width * 4};
  sws_scale(sws, frame->data, frame->linesize, 0, frame->height, planes, strides);
  sws_freeContext(sws);
  for (uint32_t& p : rgb) p &= 0xFFFFFF;
  clip.pictures.push_back(std::move(rgb));
}

// Reads plane 0 with one value per sample, which fits mono sound, where packed and planar layouts
// are the same. Integers are divided by their type's magnitude: 16-bit 16384 becomes 0.5 and
// -32768 becomes -1. Formats not listed give zeros.
void TakeSound(const AVFrame* frame, DecodedClip& clip) {
  const int n = frame->nb_samples;
  for (int i = 0; i < n; ++i) {
    float v = 0;
    switch (frame->format) {
      case AV_SAMPLE_FMT_S16:
      case AV_SAMPLE_FMT_S16P:
        v = reinterpret_cast<const int16_t*>(frame->data[0])[i] / 32768.0f;
        break;
      case AV_SAMPLE_FMT_S32:
      case AV_SAMPLE_FMT_S32P:
        v = static_cast<float>(reinterpret_cast<const int32_t*>(frame->data[0])[i] / 2147483648.0);
        break;
      case AV_SAMPLE_FMT_FLT:
      case AV_SAMPLE_FMT_FLTP:
        v = reinterpret_cast<const float*>(frame->data[0])[i];
        break;
      default:
        break;
    }
    clip.sound.push_back(v);
  }
}

void Drain(Decoder& d, AVFrame* frame, DecodedClip& clip, bool video, bool keep) {
  // A negative result ends the loop: the decoder wants another packet, has been flushed to its
  // end, or failed.
  while (avcodec_receive_frame(d.codec, frame) >= 0) {
    if (video) {
      TakePicture(frame, clip, keep);
    } else {
      TakeSound(frame, clip);
    }
    av_frame_unref(frame);
  }
}

}  // namespace

DecodedClip DecodeClip(const std::string& path, bool keepPictures) {
  DecodedClip clip;
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return clip;
  Decoder video, audio;
  if (avformat_find_stream_info(format, nullptr) < 0 || !video.Open(format, AVMEDIA_TYPE_VIDEO) ||
      !audio.Open(format, AVMEDIA_TYPE_AUDIO)) {
    avformat_close_input(&format);
    return clip;
  }
  // Set only once both streams have a working decoder; a file lacking either returns with the
  // defaults.
  clip.opened = true;
  const AVStream* vs = format->streams[video.stream];
  clip.videoCodec = video.codec->codec->name;
  clip.audioCodec = audio.codec->codec->name;
  clip.width = video.codec->width;
  clip.height = video.codec->height;
  clip.timeBaseNum = vs->time_base.num;
  clip.timeBaseDen = vs->time_base.den;
  clip.frameRateNum = vs->avg_frame_rate.num;
  clip.frameRateDen = vs->avg_frame_rate.den;
  // The container counts in AV_TIME_BASE units, not the stream's time base: 2500000 is 2.5
  // seconds.
  clip.duration = static_cast<double>(format->duration) / AV_TIME_BASE;
  clip.sampleRate = audio.codec->sample_rate;

  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  while (av_read_frame(format, packet) >= 0) {
    if (packet->stream_index == video.stream) {
      avcodec_send_packet(video.codec, packet);
      Drain(video, frame, clip, true, keepPictures);
    } else if (packet->stream_index == audio.stream) {
      avcodec_send_packet(audio.codec, packet);
      Drain(audio, frame, clip, false, false);
    }
    av_packet_unref(packet);
  }
  // A null packet starts the flush, without which pictures delayed for reordering would be lost.
  avcodec_send_packet(video.codec, nullptr);
  Drain(video, frame, clip, true, keepPictures);
  avcodec_send_packet(audio.codec, nullptr);
  Drain(audio, frame, clip, false, false);
  av_frame_free(&frame);
  av_packet_free(&packet);
  avformat_close_input(&format);
  return clip;
}

}  // namespace rowfall::video::testing
