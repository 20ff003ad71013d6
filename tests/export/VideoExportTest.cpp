// The spin as a video: H.264 in MP4 and VP9 in WebM.
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

#include <sstream>

#include "common/ImageKit7.h"
#include "editor/export/ExportWriters.h"
#include "support/TestSupport.h"
#include "tools/CliCommands.h"

namespace kav {

namespace {

// What one decoded file shows. The defaults stay when the file cannot be opened, so a missing
// video reads as no codec, no size and no frames.
struct TDecoded {
  std::string codec, pixels;
  int width = 0, height = 0;
  double fps = 0;
  bool indexFirst = false;    // the index stands before the pictures
  std::vector<double> lumas;  // each frame's mean luma, in order
};

// Reads the file back through the FFmpeg libraries, so the checks rest on the finished file and
// not on what the exporter reports. The caller makes sure first that the export succeeded.
TDecoded Decode(const std::filesystem::path& file) {
  TDecoded out;
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, file.c_str(), nullptr, nullptr) < 0) return out;
  avformat_find_stream_info(format, nullptr);
  const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  const AVStream* stream = format->streams[index];
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  AVCodecContext* decoder = avcodec_alloc_context3(codec);
  avcodec_parameters_to_context(decoder, stream->codecpar);
  avcodec_open2(decoder, codec, nullptr);
  out.codec = codec->name;
  out.width = stream->codecpar->width, out.height = stream->codecpar->height;
  out.pixels = av_get_pix_fmt_name(static_cast<AVPixelFormat>(stream->codecpar->format));
  out.fps = av_q2d(stream->r_frame_rate);
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  // One packet may give no frame or several, so frames are taken until the decoder has none ready.
  // They come out in the order they are shown, which lets the caller compare neighbours.
  auto drain = [&] {
    while (avcodec_receive_frame(decoder, frame) == 0) {
      double sum = 0;
      // Plane 0 of yuv420p is the luma. Rows lie linesize[0] bytes apart, which can be more than
      // the width, so the padding must be stepped over and not summed.
      for (int y = 0; y < frame->height; ++y)
        for (int x = 0; x < frame->width; ++x) sum += frame->data[0][y * frame->linesize[0] + x];
      out.lumas.push_back(sum / (frame->width * frame->height));
    }
  };
  while (av_read_frame(format, packet) >= 0) {
    if (packet->stream_index == index) {
      avcodec_send_packet(decoder, packet);
      drain();
    }
    // av_read_frame hands over a new reference each time, so it is released here for packets of
    // other streams too.
    av_packet_unref(packet);
  }
  // A null packet tells the decoder that the input has ended. Frames it still holds back come out
  // in the last drain; without this the count would fall short.
  avcodec_send_packet(decoder, nullptr);
  drain();
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&decoder);
  avformat_close_input(&format);
  // An MP4's index (moov) before its pictures (mdat): a page plays it while it downloads.
  const auto bytes = test::ReadBytes(file);
  const std::string text(bytes.begin(), bytes.end());
  // Compares the first place of each name. With neither name present both searches give npos and
  // the answer is false.
  out.indexFirst = text.find("moov") < text.find("mdat");
  return out;
}

// Writes one even grey JPEG per value and a project listing them in the same order. itemCount
// matches the sections: three greys give projectItem0 to projectItem2.
std::filesystem::path GreyProject(const std::filesystem::path& dir, const std::vector<uint8_t>& greys) {
  std::string text = "[project]\r\nitemCount=" + std::to_string(greys.size()) + "\r\n";
  for (size_t i = 0; i < greys.size(); ++i) {
    const auto photo = dir / ("p" + std::to_string(i) + ".jpg");
    test::SaveJpeg(photo, Bitmap24(160, 120, greys[i]), 95);
    text += "[projectItem" + std::to_string(i) + "]\r\nname=" + photo.string() + "\r\n";
  }
  test::WriteText(dir / "p.kvj", text);
  return dir / "p.kvj";
}

}  // namespace

// One frame per photo per turn, in order, at the rate asked, of an even size.
TEST(VideoExport, EveryPhotoOnceATurnInOrderAtTheRate) {
  test::TempDir dir;
  const auto project = GreyProject(dir.path(), {40, 120, 200});
  struct Row {
    const char* file;
    const char* codec;
    int turns;
  };
  // The second name holds a space, quotes and shell characters, which must reach the file system
  // unchanged.
  for (const Row& row : {Row{"spin.mp4", "h264", 2}, Row{"spin 'x' $(y).webm", "vp9", 1}}) {
    std::ostringstream out, err;
    const auto target = dir / row.file;
    ASSERT_EQ(RunCli({"export", "video", project.string(), target.string(), "--width", "100", "--fps", "10", "--turns",
                      std::to_string(row.turns)},
                     out, err),
              0)
        << err.str();
    const TDecoded v = Decode(target);
    EXPECT_EQ(v.codec, row.codec);
    EXPECT_EQ(v.pixels, "yuv420p");
    EXPECT_EQ(v.width, 100);
    // 120 × 100 / 160 is 75, and yuv420p keeps one colour sample for two rows, so the height has
    // to be even.
    EXPECT_EQ(v.height, 74);  // 100 × 75 made even
    EXPECT_DOUBLE_EQ(v.fps, 10);
    // Three photos give 6 frames for the two turns of the MP4 and 3 for the WebM. A wrong count
    // ends the test before the frames are compared.
    ASSERT_EQ(v.lumas.size(), 3u * static_cast<size_t>(row.turns)) << row.file;
    for (size_t i = 0; i < v.lumas.size(); ++i) {
      // Frame 3 starts the second turn and falls from grey 200 back to 40, so the first frame of a
      // turn is not compared. The greys are 80 apart; a margin of 30 leaves room for range scaling
      // and coding loss.
      if (i % 3 != 0) {
        EXPECT_GT(v.lumas[i], v.lumas[i - 1] + 30) << row.file << " frame " << i;  // each photo in turn
      }
    }
    if (row.codec == std::string("h264")) {
      EXPECT_TRUE(v.indexFirst);
    }
    // The partial file is a hidden neighbour of the target, such as .spin.mp4.part, and must be
    // gone after a success.
    EXPECT_FALSE(std::filesystem::exists(target.parent_path() / ("." + target.filename().string() + ".part")));
  }
}

TEST(VideoExport, RefusesWhatItCannotWriteAndLeavesNothingWhenCancelled) {
  test::TempDir dir;
  const auto project = GreyProject(dir.path(), {40, 120});
  const std::string p = project.string();
  struct Row {
    std::vector<std::string> args;
    int code;
    const char* says;
  };
  // An unknown extension ends with code 1, an option outside its range with code 2; both must say
  // why on the error stream.
  const Row rows[] = {
      {{"export", "video", p, (dir / "v.avi").string(), "--width", "100"}, 1, "an .mp4 or a .webm"},
      {{"export", "video", p, (dir / "v.mp4").string(), "--width", "100", "--turns", "11"}, 2, "--turns must be"},
      {{"export", "video", p, (dir / "v.mp4").string(), "--width", "100", "--fps", "0"}, 2, "--fps must be"},
  };
  for (const Row& row : rows) {
    std::ostringstream out, err;
    EXPECT_EQ(RunCli(row.args, out, err), row.code) << err.str();
    EXPECT_NE(err.str().find(row.says), std::string::npos) << err.str();
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "v.mp4"));

  // A cancel while the frames are encoded: no video, not even its partial file.
  const auto writer = MakeExportWriter(TExportKind::Video);
  TExportRequest request;
  request.kind = TExportKind::Video;
  request.target = dir / "c.mp4";
  const TMadeFrames frames{2, 64, 48, dir.path()};
  const auto sink = writer->MakeSink(frames, request);
  TExportFailure failure;
  // The sink takes both frames before the cancel, so what stops the video is the flag and not a
  // lack of pictures.
  for (size_t i = 0; i < 2; ++i) ASSERT_TRUE(sink->Take(i, IKDibFromBitmap(Bitmap24(64, 48, 90)), failure));
  // Already set when Write is called, so the outcome does not depend on timing.
  const std::atomic<bool> cancel{true};
  EXPECT_FALSE(writer->Write(*sink, frames, request, cancel, failure));
  EXPECT_EQ(failure.kind, TExportFailure::Cancelled);
  EXPECT_FALSE(std::filesystem::exists(dir / "c.mp4"));
  EXPECT_FALSE(std::filesystem::exists(dir / ".c.mp4.part"));
}

}  // namespace kav
