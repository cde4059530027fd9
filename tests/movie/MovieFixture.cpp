/*
 * Encodes a short synthetic movie to disk with FFmpeg. WriteTestMovie opens an encoder for each
 * codec the description names, writes the container header, then turns the colour and sound
 * callbacks into frames one at a time. Each frame goes through Drain, which moves finished packets
 * from the encoder to the muxer. The order is fixed: streams and encoders first, then the header,
 * the frames, a flush of each encoder and the trailer.
 */
#include "movie/MovieFixture.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <cstdlib>
#include <vector>

namespace {

// The codec context is owned here and freed by the destructor. The stream belongs to the format
// context and goes with it, so the destructor must not touch it.
struct Encoder {
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    ~Encoder() { avcodec_free_context(&codec); }
};

// Sends one frame and writes out whatever packets the encoder has ready, which may be none or
// several. A null frame puts the encoder into flushing, so the same loop then collects the packets
// it still held back.
int Drain(AVFormatContext* format, Encoder& encoder, AVFrame* frame)
{
    if (avcodec_send_frame(encoder.codec, frame) < 0)
        return -1;
    AVPacket* packet = av_packet_alloc();
    int result = 0;
    // A negative return ends the loop and is not counted as an error: it is how the encoder says
    // it needs more input or is fully flushed.
    while (avcodec_receive_packet(encoder.codec, packet) >= 0) {
        // The muxer may change the stream's time base when the header is written, so times are
        // converted here and not assumed equal. In Matroska's milliseconds, frame 3 at 1/10 s
        // becomes 300.
        av_packet_rescale_ts(packet, encoder.codec->time_base, encoder.stream->time_base);
        packet->stream_index = encoder.stream->index;
        // The call takes over the packet's data and leaves the packet blank, so the loop can use
        // it again.
        if (av_interleaved_write_frame(format, packet) < 0)
            result = -1;
    }
    av_packet_free(&packet);
    return result;
}

AVPixelFormat PickPixelFormat(const AVCodec* codec)
{
    // BGR0 keeps the callback's RGB values without a conversion to YUV, so a lossless codec such
    // as ffv1 gives back exact colours. A codec without a format list falls through to YUV420P.
    for (const AVPixelFormat* f = codec->pix_fmts; f && *f != AV_PIX_FMT_NONE; ++f) {
        if (*f == AV_PIX_FMT_BGR0)
            return *f;
    }
    return AV_PIX_FMT_YUV420P;
}

// Adds the encoder's stream; the caller sets the codec up and then opens it with OpenEncoder.
const AVCodec* AddEncoder(AVFormatContext* format, const std::string& name, Encoder& encoder)
{
    const AVCodec* codec = avcodec_find_encoder_by_name(name.c_str());
    if (!codec)
        return nullptr;
    encoder.stream = avformat_new_stream(format, nullptr);
    encoder.codec = avcodec_alloc_context3(codec);
    return encoder.stream && encoder.codec ? codec : nullptr;
}

// The global header flag has to be set before the codec opens, because opening is when the codec
// headers are produced. The stream's parameters are copied afterwards for the same reason.
int OpenEncoder(AVFormatContext* format, const AVCodec* codec, Encoder& encoder)
{
    if (format->oformat->flags & AVFMT_GLOBALHEADER)
        encoder.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(encoder.codec, codec, nullptr) < 0)
        return -1;
    encoder.stream->time_base = encoder.codec->time_base;
    return avcodec_parameters_from_context(encoder.stream->codecpar, encoder.codec);
}

int OpenVideo(AVFormatContext* format, const TestMovie& movie, Encoder& encoder)
{
    const AVCodec* codec = AddEncoder(format, movie.videoCodec, encoder);
    if (!codec)
        return -1;
    encoder.codec->width = movie.width;
    encoder.codec->height = movie.height;
    // One tick is one picture, so WriteVideoFrame can use the frame index as its timestamp.
    encoder.codec->time_base = AVRational{1, movie.framesPerSecond};
    encoder.codec->framerate = AVRational{movie.framesPerSecond, 1};
    encoder.codec->gop_size = movie.keyFrameInterval;
    encoder.codec->pix_fmt = PickPixelFormat(codec);
    encoder.codec->bit_rate = 2000000;
    return OpenEncoder(format, codec, encoder);
}

int OpenAudio(AVFormatContext* format, const TestMovie& movie, Encoder& encoder)
{
    const AVCodec* codec = AddEncoder(format, movie.audioCodec, encoder);
    if (!codec)
        return -1;
    // WriteAudioFrame fills the buffer as interleaved 16-bit samples, so the audio codec's first
    // format has to be that one, as it is for pcm_s16le.
    encoder.codec->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    encoder.codec->sample_rate = movie.audioRate;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    av_channel_layout_copy(&encoder.codec->ch_layout, &stereo);
    encoder.codec->time_base = AVRational{1, movie.audioRate};
    return OpenEncoder(format, codec, encoder);
}

int WriteVideoFrame(AVFormatContext* format, const TestMovie& movie, Encoder& encoder, int index)
{
    std::vector<uint32_t> pixels(static_cast<size_t>(movie.width) * movie.height);
    // On a little-endian machine 0xFFRRGGBB lies in memory as B, G, R, A, the layout the scaler is
    // told to read below.
    for (int y = 0; y < movie.height; ++y) {
        for (int x = 0; x < movie.width; ++x)
            pixels[static_cast<size_t>(y) * movie.width + x] = 0xFF000000u | movie.colour(index, x, y);
    }
    AVFrame* frame = av_frame_alloc();
    frame->format = encoder.codec->pix_fmt;
    frame->width = movie.width;
    frame->height = movie.height;
    av_frame_get_buffer(frame, 0);
    // Source and target have the same size, so this only converts the pixel format and blends no
    // neighbouring pixels.
    SwsContext* scaler = sws_getContext(movie.width, movie.height, AV_PIX_FMT_BGRA, movie.width, movie.height,
                                        encoder.codec->pix_fmt, SWS_POINT, nullptr, nullptr, nullptr);
    const uint8_t* source[1] = {reinterpret_cast<const uint8_t*>(pixels.data())};
    int pitch[1] = {movie.width * 4};
    sws_scale(scaler, source, pitch, 0, movie.height, frame->data, frame->linesize);
    sws_freeContext(scaler);
    frame->pts = index;
    int result = Drain(format, encoder, frame);
    av_frame_free(&frame);
    return result;
}

// The time base is one sample, so first serves both as the callback's sample number and as the
// frame's timestamp.
int WriteAudioFrame(AVFormatContext* format, const TestMovie& movie, Encoder& encoder, int64_t first, int count)
{
    AVFrame* frame = av_frame_alloc();
    frame->format = encoder.codec->sample_fmt;
    frame->sample_rate = movie.audioRate;
    frame->nb_samples = count;
    av_channel_layout_copy(&frame->ch_layout, &encoder.codec->ch_layout);
    av_frame_get_buffer(frame, 0);
    int16_t* samples = reinterpret_cast<int16_t*>(frame->data[0]);
    for (int i = 0; i < count; ++i)
        samples[2 * i] = samples[2 * i + 1] = movie.sound(first + i);
    frame->pts = first;
    int result = Drain(format, encoder, frame);
    av_frame_free(&frame);
    return result;
}

}  // namespace

int WriteTestMovie(const TestMovie& movie)
{
    AVFormatContext* format = nullptr;
    if (avformat_alloc_output_context2(&format, nullptr, nullptr, movie.path.c_str()) < 0)
        return -1;
    Encoder video, audio;
    int result = 0;
    if (!movie.videoCodec.empty() && OpenVideo(format, movie, video) < 0)
        result = -1;
    if (!movie.audioCodec.empty() && OpenAudio(format, movie, audio) < 0)
        result = -1;
    // The header describes the streams, so both encoders must be open by now. If one failed, the
    // output file is not even created.
    if (result == 0 &&
        (avio_open(&format->pb, movie.path.c_str(), AVIO_FLAG_WRITE) < 0 || avformat_write_header(format, nullptr) < 0))
        result = -1;
    if (result == 0) {
        const int chunk = 1024;
        // Two seconds at 22050 Hz make 44100 samples: 43 chunks of 1024 and a last one of 68.
        int64_t totalSamples = static_cast<int64_t>(movie.audioSeconds * movie.audioRate);
        int64_t written = 0;
        int frame = 0;
        // Frames and sound go out in time order so the container interleaves them.
        while (result == 0 && ((video.codec && frame < movie.frameCount) || (audio.codec && written < totalSamples))) {
            bool videoDue = video.codec && frame < movie.frameCount;
            bool audioDue = audio.codec && written < totalSamples;
            // The stream that is behind goes first, and video wins a tie. At 10 pictures a second
            // and 22050 Hz, frame 0 is followed by three chunks (3072 samples, 0.139 s) before
            // frame 1 at 0.1 s.
            if (videoDue && audioDue)
                videoDue = static_cast<double>(frame) / movie.framesPerSecond <=
                           static_cast<double>(written) / movie.audioRate;
            if (videoDue) {
                result = WriteVideoFrame(format, movie, video, frame++);
            } else {
                int count = static_cast<int>(std::min<int64_t>(chunk, totalSamples - written));
                result = WriteAudioFrame(format, movie, audio, written, count);
                written += count;
            }
        }
        // Packets still inside the encoders have to reach the muxer before the trailer closes the
        // container.
        if (video.codec)
            Drain(format, video, nullptr);
        if (audio.codec)
            Drain(format, audio, nullptr);
        if (av_write_trailer(format) < 0)
            result = -1;
    }
    // pb stays null if the file was never opened. It is closed while the context that holds it
    // still exists.
    if (format->pb)
        avio_closep(&format->pb);
    avformat_free_context(format);
    return result;
}

std::string MakeTempFolder()
{
    // mkdtemp replaces the six X's in place, so this must be a writable array and not a pointer to
    // a literal. On failure the caller gets an empty string.
    char name[] = "/tmp/hjk_movie_XXXXXX";
    const char* made = mkdtemp(name);
    return made ? std::string(made) : std::string();
}
