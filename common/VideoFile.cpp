/*
 * Encodes a run of equally sized bitmaps into an MP4 or WebM file with FFmpeg. The calls go Open,
 * Write for each frame, then Finish, all working on one TState that owns the FFmpeg objects. A
 * frame is scaled and converted to YUV, numbered and sent to the encoder, and the packets that
 * come back go to the muxer. Output grows in a part file beside the target and takes the target's
 * name at the end of Finish.
 */
#include "common/VideoFile.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <system_error>

namespace kav {

namespace fs = std::filesystem;

namespace {

std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

}  // namespace

bool VideoCodecFor(const fs::path& target, TVideoCodec& codec) {
  std::string ext = target.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (ext == ".mp4") codec = TVideoCodec::H264;
  else if (ext == ".webm") codec = TVideoCodec::Vp9;
  else return false;
  return true;
}

// Fields fill in step by step during Open, and the destructor copes with those still null, so a
// failure there can simply return.
struct TVideoFile::TState {
  fs::path target, part;
  AVFormatContext* format = nullptr;
  AVCodecContext* encoder = nullptr;
  AVStream* stream = nullptr;
  SwsContext* scaler = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  int64_t next = 0;
  int sourceWidth = 0, sourceHeight = 0;
  bool headerWritten = false, finished = false;

  ~TState() {
    av_packet_free(&packet);
    av_frame_free(&frame);
    sws_freeContext(scaler);
    avcodec_free_context(&encoder);
    if (format) {
      if (format->pb) avio_closep(&format->pb);
      avformat_free_context(format);
    }
    if (!finished && !part.empty()) {
      std::error_code ec;
      fs::remove(part, ec);  // nothing half written stays
    }
  }

  // Sends `in` (null to flush) and writes every packet the encoder gives back.
  bool Encode(AVFrame* in, std::string& error) {
    int rc = avcodec_send_frame(encoder, in);
    if (rc < 0) {
      error = "the encoder refused a frame: " + AvError(rc);
      return false;
    }
    for (;;) {
      rc = avcodec_receive_packet(encoder, packet);
      // EAGAIN means the encoder wants more input before it gives another packet, EOF that a flush
      // has drained it; both end the call normally.
      if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
      if (rc < 0) {
        error = "the encoder failed: " + AvError(rc);
        return false;
      }
      if (packet->duration == 0) packet->duration = 1;  // one frame's time: the last frame lasts as long as the others
      // Encoder times count frames, while the muxer may have chosen another unit: at 30 frames a
      // second, time 3 becomes 100 in a stream counted in milliseconds. The duration is set first
      // so that it is rescaled too.
      av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
      packet->stream_index = stream->index;
      // Takes over the packet's data and leaves the packet blank, ready for the next round.
      rc = av_interleaved_write_frame(format, packet);
      if (rc < 0) {
        error = "the video cannot be written: " + AvError(rc);
        return false;
      }
    }
  }
};

TVideoFile::TVideoFile() = default;
TVideoFile::~TVideoFile() = default;

int TVideoFile::Width() const { return state_ && state_->encoder ? state_->encoder->width : 0; }
int TVideoFile::Height() const { return state_ && state_->encoder ? state_->encoder->height : 0; }

bool TVideoFile::Open(const fs::path& target, TVideoCodec codec, int width, int height, int fps, int quality,
                      std::string& error) {
  // Opening again destroys the earlier state here, before the new part file, which may have the
  // same name, is created.
  state_ = std::make_unique<TState>();
  TState& s = *state_;
  // 4:2:0 chroma has half the width and height, so odd sizes drop to the even one below: 641 x 481
  // becomes 640 x 480, scaled rather than cropped.
  const int evenWidth = width & ~1, evenHeight = height & ~1;
  if (evenWidth < 2 || evenHeight < 2 || fps < 1) {
    error = "a video is at least 2 x 2 pixels at 1 frame a second or more";
    return false;
  }
  s.target = target;
  s.part = target.parent_path() / ("." + target.filename().string() + ".part");
  s.sourceWidth = width, s.sourceHeight = height;
  const bool mp4 = codec == TVideoCodec::H264;
  // The container is named outright because the file name ends in .part, which tells FFmpeg
  // nothing.
  int rc = avformat_alloc_output_context2(&s.format, nullptr, mp4 ? "mp4" : "webm", s.part.c_str());
  if (rc < 0 || !s.format) {
    error = "no " + std::string(mp4 ? "MP4" : "WebM") + " writer: " + AvError(rc);
    return false;
  }
  const AVCodec* encoder = avcodec_find_encoder_by_name(mp4 ? "libx264" : "libvpx-vp9");
  if (!encoder) {
    error = std::string("no ") + (mp4 ? "H.264" : "VP9") + " encoder in this FFmpeg";
    return false;
  }
  s.stream = avformat_new_stream(s.format, nullptr);
  s.encoder = avcodec_alloc_context3(encoder);
  if (!s.stream || !s.encoder) {
    error = "out of memory";
    return false;
  }
  AVCodecContext* e = s.encoder;
  e->width = evenWidth;
  e->height = evenHeight;
  e->pix_fmt = AV_PIX_FMT_YUV420P;
  e->time_base = AVRational{1, fps};
  e->framerate = AVRational{fps, 1};
  e->color_range = AVCOL_RANGE_MPEG;
  e->colorspace = AVCOL_SPC_BT709;
  e->color_primaries = AVCOL_PRI_BT709;
  e->color_trc = AVCOL_TRC_BT709;
  // Such containers keep the codec's setup data in their header; the flag has to be set before the
  // encoder opens, and the parameters are copied afterwards, once that data exists.
  if (s.format->oformat->flags & AVFMT_GLOBALHEADER) e->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  const int crf = quality > 0 ? quality : (mp4 ? 23 : 32);
  av_opt_set_int(e->priv_data, "crf", crf, 0);
  if (mp4) {
    av_opt_set(e->priv_data, "preset", "medium", 0);
  } else {
    e->bit_rate = 0;  // constant quality
    av_opt_set_int(e->priv_data, "row-mt", 1, 0);
  }
  rc = avcodec_open2(e, encoder, nullptr);
  if (rc < 0) {
    error = "the encoder cannot start: " + AvError(rc);
    return false;
  }
  avcodec_parameters_from_context(s.stream->codecpar, e);
  s.stream->time_base = e->time_base;
  rc = avio_open(&s.format->pb, s.part.c_str(), AVIO_FLAG_WRITE);
  if (rc < 0) {
    error = "cannot write " + s.part.string() + ": " + AvError(rc);
    return false;
  }
  AVDictionary* options = nullptr;
  // Moves the index to the front when the trailer is written, so playback can start before the
  // whole file has arrived.
  if (mp4) av_dict_set(&options, "movflags", "+faststart", 0);
  rc = avformat_write_header(s.format, &options);
  av_dict_free(&options);
  if (rc < 0) {
    error = "the video cannot be started: " + AvError(rc);
    return false;
  }
  s.headerWritten = true;
  // Bitmap24 keeps each pixel as blue, green, red.
  s.scaler = sws_getContext(width, height, AV_PIX_FMT_BGR24, evenWidth, evenHeight, AV_PIX_FMT_YUV420P,
                            SWS_BICUBIC | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
  s.frame = av_frame_alloc();
  s.packet = av_packet_alloc();
  if (!s.scaler || !s.frame || !s.packet) {
    error = "out of memory";
    return false;
  }
  // Full-range RGB goes in and limited-range BT.709 comes out, matching what the encoder was told
  // above; 1 << 16 is 1.0 for contrast and saturation.
  sws_setColorspaceDetails(s.scaler, sws_getCoefficients(SWS_CS_DEFAULT), 1, sws_getCoefficients(SWS_CS_ITU709), 0, 0,
                           1 << 16, 1 << 16);
  s.frame->format = AV_PIX_FMT_YUV420P;
  s.frame->width = evenWidth;
  s.frame->height = evenHeight;
  rc = av_frame_get_buffer(s.frame, 0);
  if (rc < 0) {
    error = "out of memory: " + AvError(rc);
    return false;
  }
  return true;
}

bool TVideoFile::Write(const Bitmap24& frame, std::string& error) {
  if (!state_ || !state_->headerWritten) {
    error = "the video is not open";
    return false;
  }
  TState& s = *state_;
  if (frame.Width() != s.sourceWidth || frame.Height() != s.sourceHeight) {
    error = "a frame of another size";
    return false;
  }
  // The encoder may still hold the previous picture's buffer; in that case this gives the frame a
  // fresh one, so scaling does not overwrite it.
  int rc = av_frame_make_writable(s.frame);
  if (rc < 0) {
    error = "out of memory: " + AvError(rc);
    return false;
  }
  const uint8_t* planes[1] = {frame.Data()};
  const int strides[1] = {static_cast<int>(frame.Stride())};
  sws_scale(s.scaler, planes, strides, 0, frame.Height(), s.frame->data, s.frame->linesize);
  // Counted in units of 1 / fps: at 30 frames a second, 45 is shown at 1.5 seconds.
  s.frame->pts = s.next++;
  return s.Encode(s.frame, error);
}

bool TVideoFile::Finish(std::string& error) {
  if (!state_ || !state_->headerWritten) {
    error = "the video is not open";
    return false;
  }
  TState& s = *state_;
  if (!s.Encode(nullptr, error)) return false;
  const int rc = av_write_trailer(s.format);
  if (rc < 0) {
    error = "the video cannot be finished: " + AvError(rc);
    return false;
  }
  avio_closep(&s.format->pb);
  std::error_code ec;
  // Both names are in one folder, so this is a plain rename that replaces an older target in one
  // step.
  fs::rename(s.part, s.target, ec);
  if (ec) {
    error = "cannot put the video in place: " + ec.message();
    return false;
  }
  s.finished = true;
  return true;
}

}  // namespace kav
